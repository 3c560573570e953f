/*
 * Keeps a state beside each child, and moves it from Waiting through Running to Finished as
 * driveChild() is called. Subclasses choose the child and its progress; startWithTarget() resets
 * the states for a new run, and stop() closes children that are still Running.
 */
#include "engine/actions/CompositeAction.h"

#include <algorithm>

namespace engine {

CompositeAction::CompositeAction(const std::vector<FiniteTimeAction*>& actions, float duration)
    : ActionInterval(duration), m_actions(actions), m_states(actions.size(), State::Waiting) {
    for (FiniteTimeAction* action : m_actions) {
        action->retain();
    }
}

CompositeAction::~CompositeAction() {
    for (FiniteTimeAction* action : m_actions) {
        action->release();
    }
}

bool CompositeAction::allPresent(const std::vector<FiniteTimeAction*>& actions) {
    return std::none_of(actions.begin(), actions.end(),
                        [](const FiniteTimeAction* a) { return a == nullptr; });
}

void CompositeAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(m_states.begin(), m_states.end(), State::Waiting);
}

void CompositeAction::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_states[i] == State::Running) {
            // Marked before the call, so a nested stop() finds this child already closed.
            m_states[i] = State::Finished;
            if (m_actions[i]->getTarget()) {
                m_actions[i]->stop();
            }
        }
    }
    ActionInterval::stop();
}

bool CompositeAction::driveChild(size_t index, float progress) {
    FiniteTimeAction* child = m_actions[index];
    if (m_states[index] == State::Finished) {
        // A finished child is skipped, but the caller still learns whether the composite runs.
        return getTarget() != nullptr;
    }
    if (m_states[index] == State::Waiting) {
        m_states[index] = State::Running;
        child->startWithTarget(getTarget());
    }
    bool ends = progress >= 1.0f;
    child->update(ends ? 1.0f : progress);
    // The child's update may have stopped this composite, which leaves it without a target; its
    // states must then stay as stop() set them.
    if (!getTarget()) {
        return false;
    }
    if (ends) {
        m_states[index] = State::Finished;
        if (child->getTarget()) {
            child->stop();
        }
    }
    return true;
}

}  // namespace engine
