#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Changes the target's scale from what it is when the action starts to given values.
class ScaleTo : public ActionInterval {
public:
    // nullptr when memory is short.
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleTo(float duration, float scaleX, float scaleY)
        : ActionInterval(duration), m_endScaleX(scaleX), m_endScaleY(scaleY) {}

    float m_startScaleX = 1.0f;
    float m_startScaleY = 1.0f;
    float m_endScaleX;
    float m_endScaleY;
};

}  // namespace engine
