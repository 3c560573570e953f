/*
 * Builds a static page from its layout, wires its buttons by member name, and answers the back
 * button with the cancel sound and the settings menu; a tap on another id does nothing.
 */
#include "menu/CopyRight.h"

#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"

CopyRight* CopyRight::create() {
    return kestro::createLayoutNode<CopyRight>();
}

CopyRight::CopyRight() {
    _clear();
}

void CopyRight::_clear() {}

bool CopyRight::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    return target == this && menu_support::isButtonName(name);
}

bool CopyRight::onTap(kestro::KRButton* button, engine::Touch*) {
    if (button->getButtonId() == kBack) {
        GameManager::playCancelSE();
        menu_support::replaceGameNode("settings.ccbi");
    }
    return true;
}
