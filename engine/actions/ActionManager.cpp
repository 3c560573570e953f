/*
 * Keeps running actions grouped by target and steps those of unpaused targets on each update,
 * detaching an action once it is done or removed. While m_updating is above zero, removal only
 * blanks the slot and parks the reference, so the indexes of running loops stay valid;
 * releaseGraveyard compacts the lists and drops the references once the outermost walk has ended.
 * A target is retained once for its entry, however many actions it has, and let go when the last
 * of them is gone.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <cassert>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace engine {

struct ActionManager::TargetEntry {
    Node* target;                  // one reference held
    std::vector<Action*> actions;  // one reference each; nullptr marks a slot removed mid-update
    bool paused;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const {
    for (const auto& entry : m_targets) {
        if (entry->target == target) {
            return entry.get();
        }
    }
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    assert(action && target);
    assert(!action->getTarget() && "the action is already running");
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        target->retain();
        m_targets.push_back(std::make_unique<TargetEntry>(TargetEntry{target, {}, paused}));
        entry = m_targets.back().get();
    }
    // Pausing belongs to the whole target, so the latest call also decides it for actions already
    // running there.
    entry->paused = paused;
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

// Stops the action before giving up its reference. Outside a walk the slot is erased, which shifts
// later indexes down; inside one it becomes nullptr and the reference waits in m_deadActions, so
// the action outlives the step it may be in.
void ActionManager::detach(TargetEntry& entry, size_t index) {
    Action* action = entry.actions[index];
    if (action->getTarget()) {
        action->stop();
    }
    if (m_updating > 0) {
        entry.actions[index] = nullptr;
        m_deadActions.push_back(action);
    } else {
        entry.actions.erase(entry.actions.begin() + static_cast<std::ptrdiff_t>(index));
        action->release();
    }
}

void ActionManager::removeAction(Action* action) {
    for (auto& entry : m_targets) {
        auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
        // A null argument would otherwise match a blanked slot.
        if (action && it != entry->actions.end()) {
            detach(*entry, static_cast<size_t>(it - entry->actions.begin()));
            break;
        }
    }
    releaseGraveyard();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    if (TargetEntry* entry = findEntry(target)) {
        for (size_t i = 0; i < entry->actions.size(); ++i) {
            if (entry->actions[i] && entry->actions[i]->getTag() == tag) {
                detach(*entry, i);
                break;
            }
        }
    }
    releaseGraveyard();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    if (TargetEntry* entry = findEntry(target)) {
        // Backwards, because detach may erase the slot: with three actions the walk takes 2, 1, 0,
        // and no shift touches an index still to come.
        for (size_t i = entry->actions.size(); i-- > 0;) {
            if (entry->actions[i]) {
                detach(*entry, i);
            }
        }
    }
    releaseGraveyard();
}

void ActionManager::removeAllActions() {
    // Deferred releases: deleting a target must not reshape the list we walk.
    ++m_updating;
    for (auto& entry : m_targets) {
        for (size_t i = 0; i < entry->actions.size(); ++i) {
            if (entry->actions[i]) {
                detach(*entry, i);
            }
        }
    }
    --m_updating;
    releaseGraveyard();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (TargetEntry* entry = findEntry(target)) {
        for (Action* action : entry->actions) {
            if (action && action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        return 0;
    }
    return static_cast<size_t>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                             [](const Action* action) { return action != nullptr; }));
}

void ActionManager::pauseTarget(const Node* target) {
    if (TargetEntry* entry = findEntry(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(const Node* target) {
    if (TargetEntry* entry = findEntry(target)) {
        entry->paused = false;
    }
}

void ActionManager::releaseGraveyard() {
    if (m_updating > 0) {
        return;
    }
    // Entries without actions let their targets go (which may delete them, and their deletion
    // may come back here, hence the swaps).
    for (size_t i = m_targets.size(); i-- > 0;) {
        // Slots blanked during a walk go here: [A, nullptr, C] becomes [A, C], and a list left
        // empty takes its entry with it.
        auto& actions = m_targets[i]->actions;
        std::erase(actions, nullptr);
        if (actions.empty()) {
            m_deadTargets.push_back(m_targets[i]->target);
            m_targets.erase(m_targets.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::vector<Action*> deadActions;
    deadActions.swap(m_deadActions);
    // Actions go before targets, so an action's destructor run from here finds its former target
    // still held.
    for (Action* action : deadActions) {
        action->release();
    }
    std::vector<Node*> deadTargets;
    deadTargets.swap(m_deadTargets);
    for (Node* target : deadTargets) {
        target->release();
    }
}

void ActionManager::update(float dt) {
    ++m_updating;
    // The count is taken up front, so entries created during a step wait for the next update.
    size_t targetCount = m_targets.size();
    for (size_t t = 0; t < targetCount && t < m_targets.size(); ++t) {
        TargetEntry* entry = m_targets[t].get();
        if (entry->paused) {
            continue;
        }
        // Actions appended while this list is walked wait too: if A queues B on the same target
        // and then finishes, the list is left as [nullptr, B], and B gets its first step in the
        // next update.
        size_t actionCount = entry->actions.size();
        for (size_t a = 0; a < actionCount; ++a) {
            Action* action = entry->actions[a];
            if (!action) {
                continue;
            }
            action->step(dt);
            // The step may have removed this action (a call that stops its target's actions).
            if (entry->actions[a] == action && action->isDone()) {
                detach(*entry, a);
            }
        }
    }
    --m_updating;
    releaseGraveyard();
}

}  // namespace engine
