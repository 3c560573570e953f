#pragma once

#include "engine/actions/Action.h"
#include "engine/math/Color.h"

namespace engine {

// Changes the target's colour from what it is when the action starts to a given colour.
class TintTo : public ActionInterval {
public:
    // nullptr when memory is short.
    static TintTo* create(float duration, const Color3B& color);
    void startWithTarget(Node* target) override;
    // Channel values beyond the ends (from easing) are clamped to 0..255.
    void update(float t) override;

private:
    TintTo(float duration, const Color3B& color) : ActionInterval(duration), m_endColor(color) {}

    Color3B m_startColor;
    Color3B m_endColor;
};

}  // namespace engine
