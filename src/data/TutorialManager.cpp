/*
 * Holds one word of flag bits that setTutorial changes by mask; the constructor clears it through
 * _clear, so a new instance starts at 0.
 */
#include "data/TutorialManager.h"

TutorialManager* TutorialManager::s_pInstance = nullptr;

bool TutorialManager::create() {
    return SingletonLifecycle<TutorialManager>::create(s_pInstance);
}

void TutorialManager::destroy() {
    SingletonLifecycle<TutorialManager>::destroy(s_pInstance);
}

TutorialManager::TutorialManager() {
    _clear();
}

TutorialManager::~TutorialManager() {
    _destroy();
}

bool TutorialManager::_init() {
    return true;
}

void TutorialManager::_clear() {
    m_flags = 0;
}

// The flags are plain memory: nothing to hand back.
void TutorialManager::_finalize() {}

void TutorialManager::_destroy() {
    _clear();
}

void TutorialManager::setTutorial(int mask, bool on) {
    if (on) {
        m_flags |= mask;
    } else {
        // Bits outside the mask stay as they are: flags 5 with mask 4 become 1.
        m_flags &= ~mask;
    }
}
