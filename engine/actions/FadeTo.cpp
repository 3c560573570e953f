/*
 * Reads the starting opacity once, then computes each step from it and the end value, so rounding
 * errors do not build up between frames.
 */
#include "engine/actions/FadeTo.h"

#include <cmath>
#include <new>

#include "engine/math/MathUtil.h"
#include "engine/scene/Node.h"

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return autoreleased(new (std::nothrow) FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    float opacity = m_fromOpacity + (static_cast<float>(m_toOpacity) - m_fromOpacity) * t;
    // Fading 0 to 255 at t = 1.1 gives 280.5, which must be clamped before the narrowing cast; t =
    // 0.5 gives 127.5, rounded to 128.
    getTarget()->setOpacity(static_cast<uint8_t>(std::lround(clampf(opacity, 0.0f, 255.0f))));
}

FadeIn* FadeIn::create(float duration) {
    return autoreleased(new (std::nothrow) FadeIn(duration));
}

FadeOut* FadeOut::create(float duration) {
    return autoreleased(new (std::nothrow) FadeOut(duration));
}

}  // namespace engine
