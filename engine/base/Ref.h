// engine/base: the foundation every other engine area stands on: reference counting (Ref,
// RefPtr, the autorelease pool), the settings of the build (Config), the one funnel for
// diagnostics (Log) and small text helpers (Strings). Depends on the standard library and POSIX
// only.
#pragma once

#include <functional>
#include <utility>

namespace engine {

// Base of every engine object that is shared between owners (nodes, actions, listeners, textures).
// An object starts with one reference, owned by whoever created it; retain() adds an owner,
// release() drops one and deletes the object when none is left. autorelease() hands the creator's
// reference to the AutoreleasePool, which drops it when the director drains the pool at the end of
// the frame: that is how create() functions return objects the caller does not have to release.
// Main thread only: the count is not atomic.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Deletes the object when this was the last reference. Releasing an object without a
    // reference left is a programmer mistake and asserts.
    void release();
    // Moves one reference to the autorelease pool; returns this object for chaining.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return m_referenceCount; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    unsigned int m_referenceCount = 1;
};

// The one way create() functions end: `return autoreleased(new (std::nothrow) T(...));`.
// Hands a new object's first reference to the autorelease pool; nullptr (a failed nothrow
// allocation) passes through.
template <typename T>
T* autoreleased(T* object) {
    if (object) {
        object->autorelease();
    }
    return object;
}

// The same for objects that initialise after construction:
// `return autoreleased(new (std::nothrow) T(), &T::init);` or, with arguments, a callable such as
// `[&](T* t) { return t->initWithFile(path); }`. When `init` returns false the object is
// released (and so deleted) and nullptr returned.
template <typename T, typename Init>
T* autoreleased(T* object, Init&& init) {
    if (object == nullptr) {
        return nullptr;
    }
    if (!std::invoke(std::forward<Init>(init), object)) {
        object->release();
        return nullptr;
    }
    return autoreleased(object);
}

}  // namespace engine
