/*
 * Lets the player continue from the manual or the automatic save, as a dialog over the menu.
 * Buttons are gathered while the layout loads, switched on or off in onStart by which saves exist,
 * and released in onEnd. A tap loads the chosen save into the story state and then starts the
 * story from it.
 */
#include "menu/SaveMenu.h"

#include "engine/layout/AnimationManager.h"
#include "framework/KRUIManager.h"
#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"

SaveMenu* SaveMenu::create() {
    return kestro::createLayoutNode<SaveMenu>();
}

SaveMenu::SaveMenu() {
    _clear();
}

void SaveMenu::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 1;
    m_closeAnimationType = 1;
}

bool SaveMenu::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    menu_support::addButton(m_buttons, name, node);
    return target == this && menu_support::isButtonName(name);
}

void SaveMenu::onStart() {
    kestro::KRNode::onStart();
    const GameManager* game = GameManager::getInstance();
    // Without a story state both load buttons are inactive, just as without a save.
    for (const auto& button : m_buttons) {
        if (button->getButtonId() == kManualSave) {
            button->setActive(game != nullptr && game->hasSave(), true);
        } else if (button->getButtonId() == kAutoSave) {
            button->setActive(game != nullptr && game->hasAutoSave(), true);
        }
    }
}

bool SaveMenu::onTap(kestro::KRButton* button, engine::Touch*) {
    GameManager* game = GameManager::getInstance();
    switch (button->getButtonId()) {
        case kAutoSave:
            GameManager::playConfirmSE();
            // The load has to succeed before the story starts, because the start plays whatever
            // the story state holds. If it fails, the dialog stays open for another choice.
            if (game != nullptr && game->hasAutoSave() && game->loadAutoSave()) {
                menu_support::startGameReturningTo(nullptr);
            }
            break;
        case kManualSave:
            GameManager::playConfirmSE();
            if (game != nullptr && game->hasSave() && game->loadSave()) {
                menu_support::startGameReturningTo(nullptr);
            }
            break;
        case kClose:
            GameManager::playCancelSE();
            if (kestro::KRUIManager::s_pInstance) {
                kestro::KRUIManager::s_pInstance->endDialog(this, nullptr);
            }
            break;
        default:
            break;
    }
    return true;
}

// Gives up the delegate role once a timeline has finished, but only while this dialog still holds
// it, so a delegate set by someone else is kept.
void SaveMenu::completedAnimationSequenceNamed(const std::string&) {
    auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject());
    if (timelines != nullptr && timelines->getDelegate() == this) {
        timelines->setDelegate(nullptr);
    }
}

void SaveMenu::onEnd() {
    m_buttons.clear();
    kestro::KRNode::onEnd();
}
