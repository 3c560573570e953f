// engine/net: the asynchronous HTTP client. Requests are transferred by libcurl on one worker
// thread (several at once, connections reused); each completion is handed to the main thread
// through Scheduler::performFunctionInMainThread and answered there. Depends on engine/base
// (Ref) and engine/scene (Director, Scheduler).
#pragma once

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Scheduler;

// Sends requests without blocking the caller. The transfers live in one libcurl multi handle
// that two threads drive in turns, under one lock: the main thread writes a new request out at
// once from send() and, once per frame while transfers are open, reads what has arrived and runs
// the completions; a worker thread waits on the sockets meanwhile and keeps the transfers going
// when frames come late or stop. Nothing is handed from thread to thread on the way of a request
// and its answer: the main thread sees an answer in the first frame after it arrived. Every
// callback runs on the main thread, at the start of a frame (the director's scheduler), never
// inside send(). Any number of requests may be in flight; each answer is delivered exactly once,
// also when the transfer failed.
//
// Defaults: 30 seconds to connect; a transfer that sends and receives nothing for 60 seconds
// fails (so a server that answers very slowly, but keeps answering, is waited for). Only http and https
// URLs are fetched; GET follows up to five redirects. Answers larger than 64 MiB fail, and so do
// answers cut before the end of their header block.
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
    // With m_mutex held: moves the finished transfers from m_running to m_done.
    void harvestLocked();
    // The per-frame step of the main thread: progress, then the completions.
    void step();
    void deliver(std::unique_ptr<Transfer> transfer);
    void wakeWorker();
    static int64_t nowNs();
    void* takeEasyHandle();
    void recycleEasyHandle(void* easy);

    int m_connectTimeout = 30;
    int m_readTimeout = 60;

    std::mutex m_mutex;                                    // guards the multi handle and:
    std::map<void*, std::unique_ptr<Transfer>> m_running;  // by easy handle
    std::deque<std::unique_ptr<Transfer>> m_done;          // finished, not yet delivered
    std::atomic<bool> m_stopping{false};
    std::atomic<int64_t> m_lastMainStep{0};
    // steady clock of the main thread's last step
    std::atomic<bool> m_workerWaiting{false};  // the worker waits on the sockets it last saw
    void* m_multi = nullptr;                   // the curl multi handle
    int m_wake[2] = {-1, -1};                  // a pipe that interrupts the worker's wait
    std::thread m_worker;

    // Main thread only.
    Scheduler* m_scheduler = nullptr;  // delivers the completions while transfers are open
    size_t m_open = 0;                 // requests sent and not yet delivered
    std::vector<void*> m_idleHandles;  // easy handles kept for the next requests
};

}  // namespace engine
