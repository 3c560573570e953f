// The log of refused requests, bounded: anyone can send requests that are refused, so one line
// per refusal would let anyone fill the log. At most `linesPerSecond` lines are written in each
// second; the others are counted and reported in one line "<n> more refused" once that second
// is over (with the next refusal, or by flush()).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class RefusalLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `clock` lets a test move time by hand.
    explicit RefusalLog(unsigned linesPerSecond, Clock clock = std::chrono::steady_clock::now);

    // One warning line, area "kestro-server", unless this second's lines are used up. The format
    // is a literal of our own; outside text goes in as arguments only, already made safe for a
    // line (see forLog).
    [[gnu::format(printf, 2, 3)]] void refused(const char* format, ...);
    // Writes the count of the lines held back, once their second is over.
    void flush();

private:
    void flushLocked(std::chrono::steady_clock::time_point now);

    const unsigned m_linesPerSecond;
    const Clock m_clock;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_windowStart;
    unsigned m_written = 0;
    uint64_t m_heldBack = 0;
};

// The log every part of the server refuses through: 20 lines a second.
RefusalLog& refusalLog();

// Outside text made safe for one log line: printable ASCII only (anything else as '?'), at most
// 64 bytes.
std::string forLog(std::string_view text);

}  // namespace server
