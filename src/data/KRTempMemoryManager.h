#pragma once

#include "data/SingletonLifecycle.h"

#include <cstddef>
#include <memory>
#include <vector>

// A scratch arena for short-lived buffers (the HTTP transport's response bodies): one 6 MiB
// block from which `alloc` hands out pieces by bumping a counter, all of them given back at once
// by `freeAll`.
//
// A request that no longer fits in the block is served from a separate allocation that lives
// until the next `freeAll`, so a block never reaches past the end of the buffer. Singleton; main
// thread only (not safe for concurrent use).
class KRTempMemoryManager {
public:
    static constexpr size_t kBufferSize = 6291456;

    // Creates the instance and its buffer (nothing happens when it exists). Returns false, and
    // leaves no instance, when the buffer cannot be allocated.
    static bool create();
    static void destroy();
    // The instance, or nullptr before `create`.
    static KRTempMemoryManager* getInstance() { return s_pInstance; }

    // A block of at least `size` bytes, aligned to 8, valid until the next `freeAll`. The size is
    // rounded up to a multiple of 8. Returns nullptr only when memory is exhausted.
    void* alloc(size_t size);
    // Gives back every block handed out since the last reset.
    void freeAll();

    // Bytes of the buffer handed out since the last reset (rounded sizes).
    size_t getTotal() const { return m_total; }
    // Blocks served outside the buffer since the last reset.
    size_t getOverflowCount() const { return m_overflow.size(); }
    // True when `pointer` lies inside the buffer.
    bool isInBuffer(const void* pointer) const;

private:
    friend class SingletonLifecycle<KRTempMemoryManager>;

    KRTempMemoryManager();
    ~KRTempMemoryManager();
    KRTempMemoryManager(const KRTempMemoryManager&) = delete;
    KRTempMemoryManager& operator=(const KRTempMemoryManager&) = delete;

    bool _init();
    void _clear();
    void _finalize();
    void _destroy();

    static KRTempMemoryManager* s_pInstance;

    char* m_buffer;
    size_t m_total;
    std::vector<std::unique_ptr<char[]>> m_overflow;
};
