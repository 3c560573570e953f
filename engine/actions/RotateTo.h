#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Turns the target from its rotation when the action starts to a given angle (degrees, positive
// clockwise), along the plain difference of the two: 0 to 350 turns 350 degrees, as layout
// timelines mean it.
class RotateTo : public ActionInterval {
public:
    // nullptr when memory is short.
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateTo(float duration, float degrees) : ActionInterval(duration), m_endRotation(degrees) {}

    float m_startRotation = 0.0f;
    float m_endRotation;
};

}  // namespace engine
