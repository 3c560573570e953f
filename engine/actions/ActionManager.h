#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class Action;
class Node;

// Steps the running actions once per frame (Director::stepFrame, after the scheduler). It holds
// one reference to each running action and one to each node that has actions, so a node stays
// alive until its actions end or are removed. Targets step in the order they first got an
// action, and a target's actions in the order they were run. Actions removed during update() do
// not step again; actions added during update() first step in the next frame. Main thread only.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts `action` on `target`; a paused action waits until resumeTarget(target). Running an
    // action that is already running is a programmer mistake.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    // The first running action of `target` with `tag`, or nullptr.
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    // One frame of `dt` seconds.
    void update(float dt);

private:
    struct TargetEntry;

    TargetEntry* findEntry(const Node* target) const;
    void detach(TargetEntry& entry, size_t index);
    void releaseGraveyard();

    std::vector<std::unique_ptr<TargetEntry>> m_targets;
    // Actions and targets dropped while update() runs; released when it ends, because the action
    // being stepped may be among them.
    std::vector<Action*> m_deadActions;
    std::vector<Node*> m_deadTargets;
    int m_updating = 0;
};

}  // namespace engine
