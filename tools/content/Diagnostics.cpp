/*
 * Collects errors and warnings in one list, in the order they arrive, and later writes them to the
 * engine's log. Errors are also counted, and that count, not the list, tells whether the run
 * failed.
 */
#include "Diagnostics.h"

#include "engine/base/Log.h"

namespace content {

std::string Diagnostic::describe() const {
    std::string text = where.file;
    if (where.line > 0) {
        text += ":" + std::to_string(where.line) + ":" + std::to_string(where.column > 0 ? where.column : 1);
    }
    text += kind == Kind::Error ? ": error: " : ": warning: ";
    return text + message;
}

void Diagnostics::error(const Location& where, std::string message) {
    ++m_errorCount;
    if (m_errorCount <= kMaxErrors) {
        m_list.push_back({Diagnostic::Kind::Error, where, std::move(message)});
    }
}

void Diagnostics::warning(const Location& where, std::string message) {
    m_list.push_back({Diagnostic::Kind::Warning, where, std::move(message)});
}

void Diagnostics::report(const char* area) const {
    for (const Diagnostic& diagnostic : m_list) {
        engine::logMessage(
            diagnostic.kind == Diagnostic::Kind::Error ? engine::LogLevel::Error : engine::LogLevel::Warning,
            area, diagnostic.describe());
    }
    if (m_errorCount > kMaxErrors) {
        engine::logError(area, "%zu more errors not shown", m_errorCount - kMaxErrors);
    }
}

}  // namespace content
