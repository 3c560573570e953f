/*
 * Converts overall progress to seconds and gives each child its own share. With children of 1 s
 * and 4 s, t = 0.5 is 2 s: the first ends and the second is at 0.5.
 */
#include "engine/actions/Spawn.h"

#include <algorithm>
#include <new>

namespace engine {

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    if (!allPresent(actions)) {
        return nullptr;
    }
    float duration = 0.0f;
    for (const FiniteTimeAction* action : actions) {
        duration = std::max(duration, action->getDuration());
    }
    return autoreleased(new (std::nothrow) Spawn(actions, duration));
}

void Spawn::update(float t) {
    float time = t * getDuration();
    const auto& actions = getActions();
    for (size_t i = 0; i < actions.size(); ++i) {
        float duration = actions[i]->getDuration();
        // Ends every child at t = 1 despite rounding, and avoids dividing by a zero duration.
        float progress = t >= 1.0f || duration <= 0.0f ? 1.0f : time / duration;
        if (!driveChild(i, progress)) {
            return;
        }
    }
}

}  // namespace engine
