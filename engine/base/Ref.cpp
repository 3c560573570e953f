/*
 * Keeps the owner count inside the object itself, which deletes itself when the last owner
 * releases it.
 */
#include "engine/base/Ref.h"

#include <cassert>

#include "engine/base/AutoreleasePool.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    assert(m_referenceCount > 0 && "retain() on an object that is being deleted");
    ++m_referenceCount;
}

void Ref::release() {
    assert(m_referenceCount > 0 && "release() without a reference");
    --m_referenceCount;
    if (m_referenceCount == 0) {
        // No member may be touched after this point.
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

}  // namespace engine
