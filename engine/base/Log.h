#pragma once

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The one funnel for diagnostics of the engine, the game, the tools and the server. A diagnostic
// is one line "<area>: <message>" written to standard error in a single write, so lines of two
// threads never interleave. The area names who speaks ("engine", "layout", "data", "net",
// "kestro-server", ...); where a line's subject is a file the area may carry it ("layout
// menu.ccbi"), and a compiler-style tool puts the file and position there ("menu.json:2:17").
// Messages name the file, offset or row they are about and never hold a secret. Safe to call from
// any thread.
enum class LogLevel : unsigned char { Debug, Info, Warning, Error };

// Writes one diagnostic (or hands it to the hook, below). Levels under the minimum are dropped.
void logMessage(LogLevel level, std::string_view area, std::string_view message);
// printf-style forms. The format is always a literal of our own code, never outside text.
[[gnu::format(printf, 3, 4)]] void logFormat(LogLevel level, const char* area, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void logError(const char* area, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void logWarning(const char* area, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void logInfo(const char* area, const char* format, ...);

// Lines under this level are dropped (default: Info, so Debug lines only when asked for).
void setMinimumLogLevel(LogLevel level);
LogLevel getMinimumLogLevel();

// The test hook: while a hook is installed every diagnostic goes to it instead of standard error.
// An empty function restores standard error. Returns the hook it replaces, so that a caller can
// put it back. The hook is called with the log's lock held, one line at a time: it must not log
// itself.
using LogHook = std::function<void(LogLevel level, std::string_view area, std::string_view message)>;
LogHook setLogHook(LogHook hook);

// Collects the diagnostics written during its lifetime (and keeps them off standard error); the
// form tests use to check a diagnostic. Captures nest: an inner one collects until it is gone,
// then the outer one collects again.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string area;
        std::string message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    // Every line as "<area>: <message>\n", in order: the text standard error would have shown.
    std::string text() const;
    // True when some line's "<area>: <message>" contains the fragment.
    bool contains(std::string_view fragment) const;
    size_t count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    LogHook m_previous;
};

}  // namespace engine
