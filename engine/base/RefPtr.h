#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// A strong reference to a reference-counted engine object (see Ref.h), for engine code that
// holds one: it retains what it is given and releases it when reset, reassigned or destroyed, so
// that no retain goes without its release. Wrapping the result of a create() function (which is
// autoreleased) takes an owner's reference of its own, exactly like a hand-written retain().
// adopt() takes over a reference the caller already holds (from new, or a retain of its own).
// Main thread only, like the count it manages.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    explicit RefPtr(T* object) : m_object(object) {
        if (m_object) {
            m_object->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
    RefPtr(RefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other) {
        reset(other.m_object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            release(std::exchange(m_object, std::exchange(other.m_object, nullptr)));
        }
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over one reference the caller holds; the RefPtr releases it later.
    static RefPtr adopt(T* object) {
        RefPtr pointer;
        pointer.m_object = object;
        return pointer;
    }

    // Holds `object` (retained) instead of the current one. The old object is released last, so
    // resetting to the object already held is safe, and code that runs while the old one is
    // deleted already sees the new one here (as does every assignment).
    void reset(T* object = nullptr) {
        if (object) {
            object->retain();
        }
        release(std::exchange(m_object, object));
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const RefPtr& other) const { return m_object == other.m_object; }
    bool operator==(const T* other) const { return m_object == other; }

private:
    static void release(T* object) {
        if (object) {
            object->release();
        }
    }

    T* m_object = nullptr;
};

}  // namespace engine
