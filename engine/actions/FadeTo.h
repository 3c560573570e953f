#pragma once

#include <cstdint>

#include "engine/actions/Action.h"

namespace engine {

// Changes the target's opacity from what it is when the action starts to a given value.
class FadeTo : public ActionInterval {
public:
    // nullptr when memory is short.
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    // Values beyond the ends (from easing) are clamped to 0..255.
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), m_toOpacity(opacity) {}

private:
    uint8_t m_fromOpacity = 255;
    uint8_t m_toOpacity;
};

// Fades to full opacity (255).
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

private:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

// Fades to transparent (0).
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

private:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

}  // namespace engine
