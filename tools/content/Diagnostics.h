// The compiler's findings: errors (the sources cannot be built; nothing is written) and warnings
// (built anyway), each naming the file, line and column it is about.
#pragma once

#include <string>
#include <vector>

namespace content {

// A place in a source file. Lines and columns count from 1; columns count characters (code
// points), not bytes, so that they match what an editor shows on a line of Japanese text. Line 0
// means the file as a whole.
struct Location {
    std::string file;
    int line = 0;
    int column = 0;
};

struct Diagnostic {
    enum class Kind { Error, Warning };
    Kind kind = Kind::Error;
    Location where;
    std::string message;

    // "<file>:<line>:<column>: error: <message>" (without line and column for a whole file).
    std::string describe() const;
};

class Diagnostics {
public:
    // Past this many errors the rest are counted, not kept: one broken file must not bury the
    // others' messages.
    static constexpr size_t kMaxErrors = 200;

    void error(const Location& where, std::string message);
    void warning(const Location& where, std::string message);

    bool hasErrors() const { return m_errorCount > 0; }
    size_t errorCount() const { return m_errorCount; }
    const std::vector<Diagnostic>& list() const { return m_list; }
    // Every diagnostic through the engine's log, then a count of the errors that were not kept.
    void report(const char* area) const;

private:
    std::vector<Diagnostic> m_list;
    size_t m_errorCount = 0;
};

}  // namespace content
