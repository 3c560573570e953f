/*
 * Fills time only: the base class keeps the duration, and update() leaves the target untouched.
 */
#include "engine/actions/DelayTime.h"

#include <new>

namespace engine {

DelayTime* DelayTime::create(float duration) {
    return autoreleased(new (std::nothrow) DelayTime(duration));
}

void DelayTime::update(float) {}

}  // namespace engine
