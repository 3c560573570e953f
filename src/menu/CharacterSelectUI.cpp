#include "menu/CharacterSelectUI.h"

#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"

CharacterSelectUI* CharacterSelectUI::create() {
    return kestro::createLayoutNode<CharacterSelectUI>();
}

CharacterSelectUI::CharacterSelectUI() {
    _clear();
}

void CharacterSelectUI::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool CharacterSelectUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    return target == this && menu_support::isButtonName(name);
}

bool CharacterSelectUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    const int id = button->getButtonId();
    if (id == kBack) {
        GameManager::playCancelSE();
        menu_support::replaceGameNode("mainmenu.ccbi");
    } else if (id >= kFirstHero && id <= kLastHero) {
        GameManager::playConfirmSE();
        if (GameManager* game = GameManager::getInstance()) {
            game->setEpisodeId(id);
        }
        menu_support::replaceGameNode("character_explanation.ccbi");
    } else if (id == kBuy) {
        // Buying needs the store client, which this build does not have yet.
        GameManager::playCancelSE();
    }
    return true;
}
