// engine/net: the asynchronous HTTP client. Requests are transferred by libcurl on one worker
// thread (several at once, connections reused); each completion is handed to the main thread
// through Scheduler::performFunctionInMainThread and answered there. Depends on engine/base
// (Ref) and engine/scene (Director, Scheduler).
#pragma once

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {

class Scheduler;

// Sends requests without blocking the caller. Each request is transferred on the client's
// worker thread; its callback then runs on the main thread at the start of a later frame (the
// director's scheduler), with the response. Any number of requests may be in flight; each
// answer is delivered exactly once, also when the transfer failed.
//
// Defaults: 30 seconds to connect; a transfer that receives nothing for 60 seconds fails (so a
// server that answers very slowly, but keeps answering, is waited for). Only http and https
// URLs are fetched; GET follows up to five redirects. Answers larger than 64 MiB fail.
//
// Header lines go out as given ("Name:value"); one with an empty value is sent empty, not
// dropped.
//
// Main thread only, except that the worker runs inside. The client must be destroyed before the
// director whose scheduler delivers its completions.
class HttpClient {
public:
    static HttpClient* getInstance();
    // Stops the worker; transfers still running are abandoned and their callbacks never run.
    static void destroyInstance();

    // Takes a reference to `request` until its response was delivered.
    void send(HttpRequest* request);

    void setTimeoutForConnect(int seconds) { m_connectTimeout = seconds; }
    int getTimeoutForConnect() const { return m_connectTimeout; }
    void setTimeoutForRead(int seconds) { m_readTimeout = seconds; }
    int getTimeoutForRead() const { return m_readTimeout; }

private:
    struct Transfer;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void runWorker();

    int m_connectTimeout = 30;
    int m_readTimeout = 60;

    std::mutex m_mutex;
    std::deque<std::shared_ptr<Transfer>> m_waiting;  // guarded by m_mutex
    bool m_stopping = false;                          // guarded by m_mutex
    // Transfers the stopped worker left unanswered; their requests are released by the
    // destructor, on the main thread.
    std::deque<std::shared_ptr<Transfer>> m_abandoned;
    void* m_multi = nullptr;  // the worker's curl multi handle
    std::thread m_worker;
};

}  // namespace engine
