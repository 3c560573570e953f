/*
 * Formats diagnostics and passes each to one sink: the installed hook, or standard error when
 * there is none. The printf-style functions go through logVaList(), which builds the text and
 * calls logMessage(), where the lock is taken and the sink chosen. One mutex guards both the hook
 * and the writing, while the minimum level is an atomic read without it. LogCapture builds on this
 * by installing a collecting hook and putting the previous one back when it is destroyed.
 */
#include "engine/base/Log.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace engine {
namespace {

// Built on first call, so logging also works from constructors of globals in other source files.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

LogHook& installedHook() {
    static LogHook hook;
    return hook;
}

std::atomic<LogLevel> g_minimumLevel{LogLevel::Info};

void logVaList(LogLevel level, const char* area, const char* format, va_list arguments) {
    // Checked here as well as in logMessage(), so that dropped lines cost no formatting.
    if (level < g_minimumLevel.load(std::memory_order_relaxed)) {
        return;
    }
    char stackBuffer[512];
    va_list copy;
    // Formatting uses up a va_list, so the first attempt takes a copy and leaves the original for
    // a second pass into a larger buffer.
    va_copy(copy, arguments);
    int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (length < 0) {
        logMessage(level, area, format);
        return;
    }
    // vsnprintf returns the full length without the terminator: 511 characters fit the 512 bytes,
    // while 512 need the second pass.
    if (static_cast<size_t>(length) < sizeof stackBuffer) {
        logMessage(level, area, std::string_view(stackBuffer, static_cast<size_t>(length)));
        return;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    logMessage(level, area, text);
}

}  // namespace

void logMessage(LogLevel level, std::string_view area, std::string_view message) {
    if (level < g_minimumLevel.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard<std::mutex> lock(logMutex());
    if (installedHook()) {
        installedHook()(level, area, message);
        return;
    }
    std::string line;
    line.reserve(area.size() + message.size() + 3);
    line.append(area).append(": ").append(message).push_back('\n');
    // One write per line: lines of the HTTP worker and the main thread never interleave.
    size_t written = 0;
    // A partial write goes on with the remaining bytes and an interrupted one is retried. Any
    // other failure drops the rest of the line.
    while (written < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
}

void logFormat(LogLevel level, const char* area, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logVaList(level, area, format, arguments);
    va_end(arguments);
}

void logError(const char* area, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logVaList(LogLevel::Error, area, format, arguments);
    va_end(arguments);
}

void logWarning(const char* area, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logVaList(LogLevel::Warning, area, format, arguments);
    va_end(arguments);
}

void logInfo(const char* area, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logVaList(LogLevel::Info, area, format, arguments);
    va_end(arguments);
}

void setMinimumLogLevel(LogLevel level) {
    g_minimumLevel.store(level, std::memory_order_relaxed);
}

LogLevel getMinimumLogLevel() {
    return g_minimumLevel.load(std::memory_order_relaxed);
}

LogHook setLogHook(LogHook hook) {
    std::lock_guard<std::mutex> lock(logMutex());
    // After the swap the parameter holds the old hook, which is what gets returned.
    std::swap(installedHook(), hook);
    return hook;
}

LogCapture::LogCapture() {
    m_previous = setLogHook([this](LogLevel level, std::string_view area, std::string_view message) {
        // The log's lock is already held here; this second one guards m_lines against the reading
        // methods.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(Line{level, std::string(area), std::string(message)});
    });
}

LogCapture::~LogCapture() {
    // Restores the hook saved at construction, whichever is installed now, so nested captures must
    // end in reverse order.
    setLogHook(std::move(m_previous));
}

// Returns a copy, so the caller can walk it while other threads keep logging.
std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const Line& line : m_lines) {
        all.append(line.area).append(": ").append(line.message).push_back('\n');
    }
    return all;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Line& line : m_lines) {
        std::string whole = line.area + ": " + line.message;
        if (whole.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

size_t LogCapture::count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

}  // namespace engine
