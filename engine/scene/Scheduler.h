#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class Node;

// Per-frame callbacks of the main thread. Director::stepFrame calls update() once per frame,
// which runs, in this order:
//   1. the functions handed over with performFunctionInMainThread, in the order they came;
//   2. the per-frame updates, lowest priority value first (negative, then 0, then positive),
//      updates of equal priority in the order they were scheduled;
//   3. the timed callbacks of schedule()/scheduleOnce(), in the order they were scheduled.
// Callbacks scheduled during update() first run in the next frame; callbacks removed during
// update() do not run again, not even later in the same frame. Targets are identities only: the
// scheduler never retains or dereferences them (a Node unschedules itself when it is deleted).
// Everything here is main thread only, except performFunctionInMainThread.
class Scheduler {
public:
    using UpdateFunction = std::function<void(float)>;
    // Number of calls for a timer that runs until it is unscheduled.
    static constexpr unsigned int kRepeatForever = 0;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls target->update(dt) every frame. A node that is not on stage is scheduled paused and
    // resumes when it enters. Scheduling a target again replaces its priority.
    void scheduleUpdate(Node* target, int priority);
    // The same for any target with an explicit function (managers that are not nodes).
    void scheduleUpdate(const void* target, int priority, UpdateFunction update, bool paused = false);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    // Calls `callback` with the seconds since its previous call (or since it was scheduled): every
    // frame when `interval` is 0, otherwise each time `interval` seconds have gone by (at most once
    // per frame). The first call comes after `delay` seconds when `delay` is positive, after
    // `interval` otherwise. `calls` limits the number of calls (kRepeatForever: no limit). `key`
    // names the timer for its target; scheduling an existing (target, key) replaces that timer.
    void schedule(UpdateFunction callback, const void* target, float interval, const std::string& key,
                  unsigned int calls = kRepeatForever, float delay = 0.0f, bool paused = false);
    // One call after `delay` seconds.
    void scheduleOnce(UpdateFunction callback, const void* target, float delay, const std::string& key);
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    // Removes the update and every timer of `target`.
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();

    // A paused target keeps its callbacks but they do not run (nodes off stage).
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Queues `function` to run on the main thread at the start of the next frame. Thread-safe: this
    // is how worker threads (HTTP, audio, the JVM) hand results to the game. Functions queued by a
    // queued function run in the frame after.
    void performFunctionInMainThread(std::function<void()> function);
    // Drops queued functions without running them (director shutdown).
    void removeAllFunctionsToBePerformedInMainThread();

    // One frame of `dt` seconds.
    void update(float dt);

private:
    struct UpdateEntry;
    struct Timer;

    std::vector<std::shared_ptr<UpdateEntry>> m_updates;  // sorted by (priority, order scheduled)
    std::vector<std::shared_ptr<Timer>> m_timers;         // in the order scheduled
    std::unordered_set<const void*> m_pausedTargets;
    mutable std::mutex m_functionsMutex;
    std::vector<std::function<void()>> m_functionsToPerform;  // guarded by m_functionsMutex
};

}  // namespace engine
