/*
 * Blends the three colour channels separately between the colour stored at the start and the end
 * colour, always from those two ends.
 */
#include "engine/actions/TintTo.h"

#include <cmath>
#include <new>

#include "engine/math/MathUtil.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// From 100 to 200 at t = 0.255 the value is 125.5, rounded to 126; clamping comes first because
// the cast cannot hold values outside a byte.
uint8_t blend(uint8_t from, uint8_t to, float t) {
    float value = from + (static_cast<float>(to) - from) * t;
    return static_cast<uint8_t>(std::lround(clampf(value, 0.0f, 255.0f)));
}

}  // namespace

TintTo* TintTo::create(float duration, const Color3B& color) {
    return autoreleased(new (std::nothrow) TintTo(duration, color));
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startColor = target->getColor();
}

void TintTo::update(float t) {
    getTarget()->setColor({blend(m_startColor.r, m_endColor.r, t), blend(m_startColor.g, m_endColor.g, t),
                           blend(m_startColor.b, m_endColor.b, t)});
}

}  // namespace engine
