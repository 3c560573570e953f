/*
 * Interpolates from the position stored by startWithTarget(), which must run before update().
 * Progress is not clamped, so an eased t of 1.1 goes past the end.
 */
#include "engine/actions/MoveTo.h"

#include <new>

#include "engine/scene/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return autoreleased(new (std::nothrow) MoveTo(duration, position));
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
}

void MoveTo::update(float t) {
    getTarget()->setPosition(m_startPosition + (m_endPosition - m_startPosition) * t);
}

}  // namespace engine
