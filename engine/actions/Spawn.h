#pragma once

#include <vector>

#include "engine/actions/CompositeAction.h"

namespace engine {

// Runs actions together, all starting at once; its duration is the longest of theirs, and each
// shorter action ends at its own time.
class Spawn : public CompositeAction {
public:
    // Takes one reference to each action. nullptr when the list holds a nullptr (a failed create)
    // or memory is short.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    void update(float t) override;

private:
    Spawn(const std::vector<FiniteTimeAction*>& actions, float duration)
        : CompositeAction(actions, duration) {}
};

}  // namespace engine
