/*
 * Turns taps in the settings menu into a change of screen or a social page: onRegisterVariable
 * connects the layout's buttons while it loads, and onTap later picks the action from the id of
 * the button.
 */
#include "menu/SettingsUI.h"

#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"

SettingsUI* SettingsUI::create() {
    return kestro::createLayoutNode<SettingsUI>();
}

SettingsUI::SettingsUI() {
    _clear();
}

void SettingsUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool SettingsUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Runs for every node offered, before the target check; only the return value depends on
    // whether the name is a button of this menu.
    _setButtonListener(name, node);
    return target == this && menu_support::isButtonName(name);
}

bool SettingsUI::onTap(kestro::KRButton* button, engine::Touch*) {
    switch (button->getButtonId()) {
        case kNameSetting:
            GameManager::playConfirmSE();
            menu_support::replaceGameNode("name_setting.ccbi");
            break;
        case kHowToPlay:
            GameManager::playConfirmSE();
            menu_support::replaceGameNode("how_to_play.ccbi");
            break;
        case kTextSize:
            GameManager::playConfirmSE();
            menu_support::replaceGameNode("text_size_setting.ccbi");
            break;
        case kBack:
            GameManager::playCancelSE();
            menu_support::replaceGameNode("mainmenu.ccbi");
            break;
        case kCopyright:
            GameManager::playConfirmSE();
            menu_support::replaceGameNode("copyright.ccbi");
            break;
        case kFacebook:
        case kTwitter:
        case kInstagram:
            // The three social ids are consecutive, so the difference is an index from 0: kTwitter
            // gives 7 - 6 = 1.
            menu_support::openSocialPage(button->getButtonId() - kFacebook);
            break;
        default:
            break;
    }
    return true;
}
