/*
 * Counts refusals in windows of at least one second under one mutex. A window closes only when a
 * later call finds it over, and that call reports the lines held back and starts the next one.
 */
#include "server/RefusalLog.h"

#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace server {

// m_windowStart reads m_clock, so m_clock must stay declared before it.
RefusalLog::RefusalLog(unsigned linesPerSecond, Clock clock)
    : m_linesPerSecond(linesPerSecond), m_clock(std::move(clock)), m_windowStart(m_clock()) {}

void RefusalLog::refused(const char* format, ...) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::chrono::steady_clock::time_point now = m_clock();
    // Must precede the limit check, since it resets m_written when the second is over.
    flushLocked(now);
    if (m_written >= m_linesPerSecond) {
        ++m_heldBack;
        return;
    }
    ++m_written;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // Cuts a longer line to 511 characters and a terminator.
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    engine::logMessage(engine::LogLevel::Warning, "kestro-server", line);
}

void RefusalLog::flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    flushLocked(m_clock());
}

void RefusalLog::flushLocked(std::chrono::steady_clock::time_point now) {
    if (now - m_windowStart < std::chrono::seconds(1)) {
        return;
    }
    if (m_heldBack > 0) {
        engine::logWarning("kestro-server", "%llu more refused", static_cast<unsigned long long>(m_heldBack));
        m_heldBack = 0;
    }
    m_windowStart = now;
    m_written = 0;
}

RefusalLog& refusalLog() {
    static RefusalLog log(20);
    return log;
}

std::string forLog(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 64)) {
        // Bytes from 0x80 up fail one of the two comparisons whether char is signed or not.
        out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return out;
}

}  // namespace server
