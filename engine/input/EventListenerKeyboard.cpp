/*
 * Builds keyboard listeners with a non-throwing new and passes them to autoreleased().
 */
#include "engine/input/EventListenerKeyboard.h"

#include <new>

namespace engine {

EventListenerKeyboard* EventListenerKeyboard::create() {
    return autoreleased(new (std::nothrow) EventListenerKeyboard());
}

}  // namespace engine
