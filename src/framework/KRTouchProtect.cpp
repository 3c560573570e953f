/*
 * A touch that begins on the guard is stopped at once; its end may then close the guarded dialog
 * through closeRelationalNode, which the back key handling in KRUIManager calls as well. The guard
 * keeps a plain pointer to the dialog, so a close first checks that the dialog is still a sibling,
 * then forgets it and passes it to KRUIManager::endDialog. The dialog's z-order must be final
 * before setRelatioinalNode reads it.
 */
#include "framework/KRTouchProtect.h"

#include <algorithm>

#include "engine/input/Event.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Director.h"
#include "framework/KRNode.h"
#include "framework/KRUIManager.h"

namespace kestro {

KRTouchProtect* KRTouchProtect::create() {
    return createLayoutNode<KRTouchProtect>();
}

void KRTouchProtect::setRelatioinalNode(KRNode* node) {
    if (node == nullptr) {
        return;
    }
    setLocalZOrder(node->getLocalZOrder() - 1);
    _setBackgroundType(node->getBackgroundType());
    m_relationalNode = node;
}

void KRTouchProtect::_setBackgroundType(int type) {
    // The tag lookup stops a guard that is reused for several dialogs from stacking layers, each
    // of which would darken the screen further.
    if (type != 1 || getChildByTag(kDimmingTag) != nullptr) {
        return;
    }
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::LayerColor* dimming =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, kDimmingAlpha), size.width, size.height);
    if (dimming != nullptr) {
        addChild(dimming, 0, kDimmingTag);
    }
}

bool KRTouchProtect::onTouchBegan(engine::Touch*, engine::Event* event) {
    event->stopPropagation();
    return true;
}

void KRTouchProtect::onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event* event) {
    event->stopPropagation();
}

void KRTouchProtect::onTouchEnded(engine::Touch*, engine::Event* event) {
    _closeOnOutsideTouch(event);
}

void KRTouchProtect::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event* event) {
    _closeOnOutsideTouch(event);
}

void KRTouchProtect::_closeOnOutsideTouch(engine::Event* event) {
    if (closeRelationalNode()) {
        event->stopPropagation();
    }
}

bool KRTouchProtect::closeRelationalNode() {
    if (m_relationalNode == nullptr) {
        return false;
    }
    // The guarded dialog is not owned: make sure it is still beside the guard before using it.
    const engine::Node* parent = getParent();
    if (parent == nullptr) {
        return false;
    }
    const auto& siblings = parent->getChildren();
    // Only the address is compared; nothing is read through the pointer until a match is found.
    if (std::find(siblings.begin(), siblings.end(), m_relationalNode) == siblings.end()) {
        m_relationalNode = nullptr;
        return false;
    }
    if (!m_relationalNode->isOutSideTouchClose()) {
        return false;
    }
    KRNode* node = m_relationalNode;
    // Forgotten before the close starts, so a second touch during the closing animation finds no
    // dialog and cannot start another close.
    m_relationalNode = nullptr;
    if (KRUIManager::s_pInstance != nullptr) {
        KRUIManager::s_pInstance->endDialog(node, nullptr);
    }
    return true;
}

}  // namespace kestro
