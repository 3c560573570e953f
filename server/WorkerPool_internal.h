// The threads that run the HTTP layer's handlers, and its timer: a job may be posted for later,
// and no thread waits on it meanwhile (the threads sleep until the earliest job is due or a new
// one arrives).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkerPool {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    WorkerPool() = default;
    ~WorkerPool() { stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void start(unsigned threads);
    // Queues `job` to run once `due` has come (jobs due at the same moment run in the order
    // posted). Returns false, dropping the job, when the threads have ended (or never started).
    bool post(Job job, Clock::time_point due = Clock::time_point());
    // Runs every job still queued at once, whatever its due time, and those they post, then ends
    // the threads. Thread-safe; safe to call twice.
    void stop();

private:
    struct Entry {
        Clock::time_point due;
        uint64_t order;
        Job job;
        bool operator>(const Entry& other) const {
            return due != other.due ? due > other.due : order > other.order;
        }
    };

    void serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_jobs;  // a heap, the earliest due at the front
    uint64_t m_posted = 0;
    bool m_draining = false;  // stop() has begun: due times no longer wait
    unsigned m_alive = 0;     // threads not yet ended; post() takes jobs while there are some
    std::vector<std::thread> m_threads;
};

}  // namespace server
