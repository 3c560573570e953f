/*
 * Keeps posted jobs in a heap ordered by due time and runs them on the threads that start()
 * creates, each looping in serve(). One mutex guards the queue and the flags, and one condition
 * variable wakes threads for a new job or for stop().
 */
#include "server/WorkerPool_internal.h"

#include <algorithm>

namespace server {

void WorkerPool::start(unsigned threads) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_draining = false;
    m_alive = threads;
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { serve(); });
    }
}

bool WorkerPool::post(Job job, Clock::time_point due) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_alive == 0) {
        return false;
    }
    m_jobs.push_back(Entry{due, m_posted++, std::move(job)});
    // std::greater turns the standard max-heap around, so front() is the earliest job.
    std::push_heap(m_jobs.begin(), m_jobs.end(), std::greater<Entry>());
    m_changed.notify_one();
    return true;
}

void WorkerPool::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_draining = true;
        threads.swap(m_threads);
        m_changed.notify_all();
    }
    // The lock is released by now, because serve() needs it to finish.
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void WorkerPool::serve() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_draining) {
                // The last thread to leave closes the pool under the lock, so that no job is
                // taken after every thread has gone.
                --m_alive;
                m_changed.notify_all();
                return;
            }
            m_changed.wait(lock);
            continue;
        }
        Clock::time_point due = m_jobs.front().due;
        if (!m_draining && due > Clock::now()) {
            m_changed.wait_until(lock, due);
            continue;
        }
        std::pop_heap(m_jobs.begin(), m_jobs.end(), std::greater<Entry>());
        Job job = std::move(m_jobs.back().job);
        m_jobs.pop_back();
        // Unlocked so that other threads can go on and the job itself may call post().
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace server
