#pragma once

#include "engine/actions/Action.h"
#include "engine/math/Vec2.h"

namespace engine {

// Moves the target in a straight line from where it is when the action starts to a position.
class MoveTo : public ActionInterval {
public:
    // nullptr when memory is short.
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveTo(float duration, const Vec2& position) : ActionInterval(duration), m_endPosition(position) {}

    Vec2 m_startPosition;
    Vec2 m_endPosition;
};

}  // namespace engine
