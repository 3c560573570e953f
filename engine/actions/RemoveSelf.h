#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Removes the target from its parent, with cleanup (its actions and callbacks stop).
class RemoveSelf : public ActionInstant {
public:
    // nullptr when memory is short.
    static RemoveSelf* create();
    void update(float t) override;

private:
    RemoveSelf() = default;
};

}  // namespace engine
