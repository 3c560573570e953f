/*
 * Runs queued functions, per-frame updates and timed callbacks, in that order, from one update(dt)
 * call per step. Updates and timers are keyed by their target's address and share one set of
 * paused targets, so a pause holds back both. Each pass walks a snapshot of shared entries while
 * callbacks edit the live lists, and the removed flag tells the walk which entries have since
 * gone. Only the function queue is locked; the other members must stay on one thread.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

struct Scheduler::UpdateEntry {
    // Serves only as a key for lookups and is not dereferenced through this pointer.
    const void* target;
    int priority;
    UpdateFunction function;
    bool removed = false;
};

struct Scheduler::Timer {
    const void* target;
    std::string key;
    UpdateFunction callback;
    float interval;
    // Replaces the interval for the first call only.
    float delay;
    unsigned int callsLeft;  // kRepeatForever: unlimited
    bool removed = false;
    bool waitingForDelay;
    // This is the full time since the last call, handed to the callback, while accumulated is
    // measured against the due time and carries the remainder over.
    float sinceLastCall = 0.0f;
    float accumulated = 0.0f;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(Node* target, int priority) {
    scheduleUpdate(
        target, priority, [target](float dt) { target->update(dt); }, !target->isRunning());
}

void Scheduler::scheduleUpdate(const void* target, int priority, UpdateFunction update, bool paused) {
    // A target has at most one update, so scheduling again replaces it and can change its
    // priority.
    unscheduleUpdate(target);
    auto entry = std::make_shared<UpdateEntry>(UpdateEntry{target, priority, std::move(update)});
    // After every entry of the same or lower priority: equal priorities keep the order scheduled.
    auto position = std::upper_bound(m_updates.begin(), m_updates.end(), priority,
                                     [](int value, const auto& other) { return value < other->priority; });
    m_updates.insert(position, std::move(entry));
    // Pausing affects the whole target, including its timers. Passing false does not lift a pause
    // already in place.
    if (paused) {
        pauseTarget(target);
    }
}

void Scheduler::unscheduleUpdate(const void* target) {
    auto it = std::find_if(m_updates.begin(), m_updates.end(),
                           [target](const auto& entry) { return entry->target == target; });
    if (it != m_updates.end()) {
        (*it)->removed = true;
        m_updates.erase(it);
    }
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    return std::any_of(m_updates.begin(), m_updates.end(),
                       [target](const auto& entry) { return entry->target == target; });
}

// A key is unique per target, and reusing it starts a fresh timer at the end of the list. With
// delay 1, interval 0.5 and 3 calls, the calls fall due after 1, 1.5 and 2 seconds.
void Scheduler::schedule(UpdateFunction callback, const void* target, float interval, const std::string& key,
                         unsigned int calls, float delay, bool paused) {
    unschedule(key, target);
    auto timer = std::make_shared<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    // Negative times become zero, and a zero interval is due in every step.
    timer->interval = std::max(interval, 0.0f);
    timer->delay = std::max(delay, 0.0f);
    timer->callsLeft = calls;
    timer->waitingForDelay = timer->delay > 0.0f;
    m_timers.push_back(std::move(timer));
    if (paused) {
        pauseTarget(target);
    }
}

void Scheduler::scheduleOnce(UpdateFunction callback, const void* target, float delay,
                             const std::string& key) {
    schedule(std::move(callback), target, 0.0f, key, 1, delay);
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const auto& timer) { return timer->target == target && timer->key == key; });
    if (it != m_timers.end()) {
        (*it)->removed = true;
        m_timers.erase(it);
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const auto& timer) { return timer->target == target && timer->key == key; });
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    unscheduleUpdate(target);
    std::erase_if(m_timers, [target](const auto& timer) {
        if (timer->target != target) {
            return false;
        }
        timer->removed = true;
        return true;
    });
    // The pause goes with the entries, so a caller that wants later callbacks held back must pause
    // the target again, as Node::unscheduleAllCallbacks() does.
    m_pausedTargets.erase(target);
}

// Flags the entries before clearing the lists, so a step already under way skips the rest of its
// snapshot. Queued functions are kept.
void Scheduler::unscheduleAll() {
    for (auto& entry : m_updates) {
        entry->removed = true;
    }
    for (auto& timer : m_timers) {
        timer->removed = true;
    }
    m_updates.clear();
    m_timers.clear();
    m_pausedTargets.clear();
}

void Scheduler::pauseTarget(const void* target) {
    m_pausedTargets.insert(target);
}

void Scheduler::resumeTarget(const void* target) {
    m_pausedTargets.erase(target);
}

bool Scheduler::isTargetPaused(const void* target) const {
    return m_pausedTargets.count(target) != 0;
}

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(m_functionsMutex);
    m_functionsToPerform.push_back(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInMainThread() {
    std::lock_guard<std::mutex> lock(m_functionsMutex);
    m_functionsToPerform.clear();
}

void Scheduler::update(float dt) {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(m_functionsMutex);
        // Taking the queue out lets the functions run without the lock. One of them may then queue
        // another without deadlock, and that one runs in the next step.
        functions.swap(m_functionsToPerform);
    }
    for (auto& function : functions) {
        function();
    }

    // Snapshots: callbacks may schedule and unschedule freely; the shared entries tell whether an
    // entry was removed meanwhile.
    std::vector<std::shared_ptr<UpdateEntry>> updates = m_updates;
    for (auto& entry : updates) {
        // Checked just before each call, so a pause or removal made by an earlier callback takes
        // effect within the same step.
        if (!entry->removed && !isTargetPaused(entry->target)) {
            entry->function(dt);
        }
    }

    // Taken after the updates have run, so a timer scheduled by one of them is already counted in
    // this step.
    std::vector<std::shared_ptr<Timer>> timers = m_timers;
    for (auto& timer : timers) {
        // A paused timer gathers no time and resumes where it stopped.
        if (timer->removed || isTargetPaused(timer->target)) {
            continue;
        }
        timer->sinceLastCall += dt;
        timer->accumulated += dt;
        // With interval 0.5 and steps of 0.3, the total reaches 0.6 and fires, keeping 0.1, then
        // reaches 0.7 and fires, keeping 0.2; both calls receive 0.6. A timer fires at most once
        // per step, so after a long step the surplus is worked off in the following ones.
        float due = timer->waitingForDelay ? timer->delay : timer->interval;
        if (timer->accumulated < due) {
            continue;
        }
        // Keep the remainder so that a timer keeps its average rate when frames do not divide it.
        timer->accumulated = due > 0.0f ? timer->accumulated - due : 0.0f;
        timer->waitingForDelay = false;
        bool last = timer->callsLeft == 1;
        if (timer->callsLeft != kRepeatForever) {
            --timer->callsLeft;
        }
        float elapsed = timer->sinceLastCall;
        timer->sinceLastCall = 0.0f;
        // The callback may unschedule or replace this very timer; it stays alive through the
        // snapshot, and a last call removes it first so that the callback may schedule the key anew.
        UpdateFunction callback = timer->callback;
        if (last) {
            unschedule(timer->key, timer->target);
        }
        callback(elapsed);
    }
}

}  // namespace engine
