#pragma once

#include <string>

namespace engine {

// Told by an AnimationManager when one of its timelines has run to its end. Main thread.
class AnimationManagerDelegate {
public:
    // `name` is the timeline that ended. When it chains to another, that one is already running;
    // the receiver may start a different one, replace the manager's delegate or remove it.
    virtual void completedAnimationSequenceNamed(const std::string& name) = 0;

protected:
    ~AnimationManagerDelegate() = default;
};

}  // namespace engine
