/*
 * Sizes and centres nodes against the director's window size, which is asked for anew on each
 * call. The helpers keep no state, so they can be called in either order.
 */
#include "framework/KRCameraManager.h"

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace kestro {

KRCameraManager* KRCameraManager::s_pInstance = nullptr;

bool KRCameraManager::create() {
    if (s_pInstance == nullptr) {
        s_pInstance = new (std::nothrow) KRCameraManager();
    }
    return s_pInstance != nullptr;
}

void KRCameraManager::destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

engine::Size KRCameraManager::getWinSize() const {
    return engine::Director::getInstance()->getWinSize();
}

void KRCameraManager::FitToScreen(engine::Node* node) const {
    if (node == nullptr || node->getContentSize().width <= 0.0f) {
        return;
    }
    // The new scale replaces the old one: in a 640 wide window a node with content width 320 gets
    // 2. The height is not considered and may exceed the window.
    node->setScale(getWinSize().width / node->getContentSize().width);
}

void KRCameraManager::centerAlignment(engine::Node* node) const {
    if (node == nullptr) {
        return;
    }
    const engine::Size size = getWinSize();
    node->setPosition(size.width * 0.5f, size.height * 0.5f);
}

}  // namespace kestro
