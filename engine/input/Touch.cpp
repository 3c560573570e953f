/*
 * Creates autoreleased touches and, on a move, saves the current location as the previous one
 * before replacing it.
 */
#include "engine/input/Touch.h"

#include <new>

namespace engine {

Touch* Touch::create(int id, const Vec2& location) {
    return autoreleased(new (std::nothrow) Touch(id, location));
}

void Touch::moveTo(const Vec2& location) {
    m_previousLocation = m_location;
    m_location = location;
}

}  // namespace engine
