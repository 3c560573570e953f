/*
 * Turns frame deltas into progress for timed actions and into a single full update for instant
 * ones; the elapsed time and the done flag restart with each new target.
 */
#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) {
    m_target = target;
}

void Action::stop() {
    m_target = nullptr;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0.0;
    m_firstTick = true;
}

void ActionInterval::step(float dt) {
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0;
    } else {
        m_elapsed += dt;
    }
    float duration = getDuration();
    // A zero duration skips the division and shows the end at once; 0.25 s elapsed of 0.5 s gives
    // 0.5, and overshoot is capped at 1.
    float progress = duration > 0.0f ? static_cast<float>(std::min(1.0, m_elapsed / duration)) : 1.0f;
    update(std::max(progress, 0.0f));
}

bool ActionInterval::isDone() const {
    return m_elapsed >= getDuration();
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    m_done = true;
    update(1.0f);
}

}  // namespace engine
