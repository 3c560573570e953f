/*
 * Turns requests into offsets in one array: m_total marks where the next piece starts, and freeAll
 * rewinds it while keeping the array. m_overflow owns the pieces that did not fit. _init must have
 * obtained the array before alloc is used.
 */
#include "data/KRTempMemoryManager.h"

#include <new>

KRTempMemoryManager* KRTempMemoryManager::s_pInstance = nullptr;

bool KRTempMemoryManager::create() {
    return SingletonLifecycle<KRTempMemoryManager>::create(s_pInstance);
}

void KRTempMemoryManager::destroy() {
    SingletonLifecycle<KRTempMemoryManager>::destroy(s_pInstance);
}

KRTempMemoryManager::KRTempMemoryManager() {
    _clear();
}

KRTempMemoryManager::~KRTempMemoryManager() {
    _destroy();
}

bool KRTempMemoryManager::_init() {
    m_buffer = new (std::nothrow) char[kBufferSize];
    return m_buffer != nullptr;
}

void KRTempMemoryManager::_clear() {
    m_buffer = nullptr;
    m_total = 0;
    m_overflow.clear();
}

void KRTempMemoryManager::_finalize() {
    freeAll();
}

void KRTempMemoryManager::_destroy() {
    // The array has to be freed before _clear, which nulls the pointer without releasing it.
    delete[] m_buffer;
    _clear();
}

void* KRTempMemoryManager::alloc(size_t size) {
    if (size > static_cast<size_t>(-1) - 7) {
        return nullptr;
    }
    // A size of 13 becomes 20, then 16. Since m_total never exceeds kBufferSize, the subtraction
    // below cannot wrap.
    const size_t rounded = (size + 7) & ~static_cast<size_t>(7);
    if (rounded <= kBufferSize - m_total) {
        void* block = m_buffer + m_total;
        m_total += rounded;
        return block;
    }
    // operator new[] aligns for any fundamental type, so the 8-byte promise holds here too.
    char* block = new (std::nothrow) char[rounded == 0 ? 1 : rounded];
    if (block) {
        m_overflow.emplace_back(block);
    }
    return block;
}

void KRTempMemoryManager::freeAll() {
    m_total = 0;
    m_overflow.clear();
}

bool KRTempMemoryManager::isInBuffer(const void* pointer) const {
    const char* p = static_cast<const char*>(pointer);
    return m_buffer && p >= m_buffer && p < m_buffer + kBufferSize;
}
