/*
 * Wraps a callable as an instant action, where an empty std::function simply does nothing.
 */
#include "engine/actions/CallFunc.h"

#include <new>

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) {
    return autoreleased(new (std::nothrow) CallFunc(std::move(function)));
}

void CallFunc::update(float) {
    if (m_function) {
        m_function();
    }
}

}  // namespace engine
