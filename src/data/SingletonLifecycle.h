#pragma once

#include <new>

// How every manager singleton of the game is made and unmade. `create` makes the instance once
// (the constructor resets every member through `_clear()`, then `_init()` finishes the set-up; an
// instance whose `_init()` fails is deleted and the result is false); it does nothing when the
// instance exists. `destroy` runs `_finalize()` and deletes the instance (whose destructor calls
// `_destroy()`). A manager declares this class its friend so that both may stay private.
template <typename T>
class SingletonLifecycle {
public:
    static bool create(T*& instance) {
        if (instance) {
            return true;
        }
        instance = new (std::nothrow) T();
        if (instance && !instance->_init()) {
            delete instance;
            instance = nullptr;
        }
        return instance != nullptr;
    }

    static void destroy(T*& instance) {
        if (instance) {
            instance->_finalize();
            delete instance;
            instance = nullptr;
        }
    }
};
