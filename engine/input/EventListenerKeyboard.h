#pragma once

#include <functional>

#include "engine/input/EventKeyboard.h"
#include "engine/input/EventListener.h"

namespace engine {

// Hears the keys the shells report, in the dispatcher's priority order; a callback that stops
// the event's propagation keeps it from the listeners after it.
class EventListenerKeyboard : public EventListener {
public:
    // A new autoreleased listener without callbacks; nullptr when memory is short.
    static EventListenerKeyboard* create();

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

}  // namespace engine
