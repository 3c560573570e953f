#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Does nothing for its duration (a pause inside a sequence).
class DelayTime : public ActionInterval {
public:
    // nullptr when memory is short; negative durations count as 0.
    static DelayTime* create(float duration);
    void update(float t) override;

private:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

}  // namespace engine
