/*
 * Builds all-at-once touch listeners with a non-throwing new and passes them to autoreleased().
 */
#include "engine/input/EventListenerTouchAllAtOnce.h"

#include <new>

namespace engine {

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return autoreleased(new (std::nothrow) EventListenerTouchAllAtOnce());
}

}  // namespace engine
