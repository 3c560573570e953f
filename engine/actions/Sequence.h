#pragma once

#include <vector>

#include "engine/actions/CompositeAction.h"

namespace engine {

// Runs actions one after the other; its duration is the sum of theirs. An action starts in the
// step where the previous one ends, and instant actions between them happen in that step too.
class Sequence : public CompositeAction {
public:
    // Takes one reference to each action. nullptr when the list holds a nullptr (a failed create)
    // or memory is short. An empty list makes an action that ends at once.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void update(float t) override;

private:
    Sequence(const std::vector<FiniteTimeAction*>& actions, float duration)
        : CompositeAction(actions, duration) {}
};

}  // namespace engine
