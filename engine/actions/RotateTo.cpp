/*
 * Interpolates from the angle stored at the start, without wrapping: from 350 to 10 the target
 * turns back 340 degrees and passes 180 halfway.
 */
#include "engine/actions/RotateTo.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

RotateTo* RotateTo::create(float duration, float degrees) {
    return autoreleased(new (std::nothrow) RotateTo(duration, degrees));
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startRotation = target->getRotation();
}

void RotateTo::update(float t) {
    getTarget()->setRotation(m_startRotation + (m_endRotation - m_startRotation) * t);
}

}  // namespace engine
