/*
 * Turns overall progress into elapsed seconds and walks the children from the first, finishing
 * those whose time is over. With durations 1, 0 and 2, t = 0.5 is 1.5 s: the first two end and the
 * third gets progress 0.25.
 */
#include "engine/actions/Sequence.h"

#include <limits>
#include <new>

namespace engine {

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    if (!allPresent(actions)) {
        return nullptr;
    }
    float duration = 0.0f;
    for (const FiniteTimeAction* action : actions) {
        duration += action->getDuration();
    }
    return autoreleased(new (std::nothrow) Sequence(actions, duration));
}

void Sequence::update(float t) {
    // At the end every child is due, whatever rounding did to the sum of the durations.
    double time =
        t >= 1.0f ? std::numeric_limits<double>::infinity() : static_cast<double>(t) * getDuration();
    double start = 0.0;
    const auto& actions = getActions();
    for (size_t i = 0; i < actions.size() && time >= start; ++i) {
        double duration = actions[i]->getDuration();
        // A child of zero duration ends here once reached, so the division below never sees zero.
        if (time >= start + duration) {
            if (!driveChild(i, 1.0f)) {
                return;
            }
        } else {
            driveChild(i, static_cast<float>((time - start) / duration));
            return;
        }
        start += duration;
    }
}

}  // namespace engine
