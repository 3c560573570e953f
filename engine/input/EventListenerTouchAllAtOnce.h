#pragma once

#include <functional>
#include <vector>

#include "engine/input/Event.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"

namespace engine {

// Receives every touch of an event together: all touches of the phase that no one-by-one
// listener swallowed. There is no claiming: each phase comes whatever the listener did before.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    // A new autoreleased listener without callbacks; nullptr when memory is short.
    static EventListenerTouchAllAtOnce* create();

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

}  // namespace engine
