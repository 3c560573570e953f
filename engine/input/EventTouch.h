#pragma once

#include <vector>

#include "engine/input/Event.h"

namespace engine {

class Touch;

// A touch event: one phase of one or more touches.
class EventTouch : public Event {
public:
    enum class EventCode { Began, Moved, Ended, Cancelled };

    EventTouch(EventCode code, std::vector<Touch*> touches)
        : Event(Type::Touch), m_code(code), m_touches(std::move(touches)) {}

    EventCode getEventCode() const { return m_code; }
    // Every touch of the event, in the order the shell reported them.
    const std::vector<Touch*>& getTouches() const { return m_touches; }

private:
    EventCode m_code;
    std::vector<Touch*> m_touches;
};

}  // namespace engine
