// The failures that the control endpoint queues for the next answers of the game endpoints
// ("/auth", "/api"): HTTP errors, dropped or cut connections, delays, bodies that are not
// JSON, and the failure statuses of the protocol. Each queued fault is used by one answer,
// in the order queued. The queue is bounded: at most kMaxQueued faults wait at once, and each
// request's fault is kept once however many times it is queued. Thread-safe.
#pragma once

#include <deque>
#include <mutex>
#include <string>

namespace server {

class FaultInjector {
public:
    // Faults waiting at once, and the longest text of one ("body", "title", "message", "url").
    static constexpr size_t kMaxQueued = 1000;
    static constexpr size_t kMaxText = 4096;

    struct Fault {
        enum class Kind {
            kHttpError,     // answer with `httpCode` and `body` (plain text)
            kDrop,          // send the headers, then close without the body
            kLost,          // apply the request, then close without the answer's body
            kTruncate,      // send the headers and half the body, then close
            kDelay,         // wait `delayMs`, then answer normally
            kNonJson,       // HTTP 200 with an HTML page
            kStatus2,       // status 2 with `title` and `message`
            kStatus2Empty,  // status 2 with an empty message
            kStatus3,       // status 3 (forced update), with `url` when one was given
            kStatus100,     // status 100 with `title` and `message`
        };
        Kind kind = Kind::kHttpError;
        int httpCode = 500;
        std::string body = "server error\n";
        int delayMs = 0;
        std::string title;
        std::string message;
        std::string url;
    };

    // Reads a control request body: {"fault": "http" | "drop" | "lost" | "truncate" | "delay" |
    // "non_json" | "status2" | "status2_empty" | "status3" | "status100", "count": n (1..1000,
    // default 1), "code": HTTP code of "http" (200..599, default 500), "body": its body (default
    // "server error"), "delay_ms": 0..30000, "title", "message", "url"}, each text at most
    // kMaxText bytes. Returns false with a reason for anything else.
    static bool parse(const std::string& body, Fault& fault, int& count, std::string& error);

    // Queues `count` uses of `fault`; false, queueing nothing, when more than kMaxQueued would
    // then wait.
    bool push(const Fault& fault, int count);
    // Takes the next fault; false when none is queued.
    bool next(Fault& fault);
    void clear();
    size_t pending();

private:
    struct Queued {
        Fault fault;
        size_t uses;
    };

    std::mutex m_mutex;
    std::deque<Queued> m_faults;
    size_t m_pending = 0;
};

}  // namespace server
