/*
 * Stores both starting scales in startWithTarget() and interpolates each axis on its own in
 * update(), so the axes may grow and shrink at once. From 1 to 3, t = 0.25 gives 1.5.
 */
#include "engine/actions/ScaleTo.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new (std::nothrow) ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
}

void ScaleTo::update(float t) {
    getTarget()->setScale(m_startScaleX + (m_endScaleX - m_startScaleX) * t,
                          m_startScaleY + (m_endScaleY - m_startScaleY) * t);
}

}  // namespace engine
