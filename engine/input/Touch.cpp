#include "engine/input/Touch.h"

#include <new>

namespace engine {

Touch* Touch::create(int id, const Vec2& location) {
    Touch* touch = new (std::nothrow) Touch(id, location);
    if (touch) {
        touch->autorelease();
    }
    return touch;
}

void Touch::moveTo(const Vec2& location) {
    m_previousLocation = m_location;
    m_location = location;
}

}  // namespace engine
