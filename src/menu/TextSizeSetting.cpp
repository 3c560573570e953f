/*
 * Lets the player pick one of two text sizes and see it at once in a sample window. Loading
 * collects the window and the buttons in onRegisterVariable, onStart then fills the sample, and
 * both onStart and the taps end in _setTextSize, which keeps story state, preview and buttons in
 * step.
 */
#include "menu/TextSizeSetting.h"

#include <cstring>

#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"
#include "story/GameText.h"

TextSizeSetting* TextSizeSetting::create() {
    return kestro::createLayoutNode<TextSizeSetting>();
}

TextSizeSetting::TextSizeSetting() {
    _clear();
}

TextSizeSetting::~TextSizeSetting() {
    _destroy();
}

void TextSizeSetting::_clear() {}

void TextSizeSetting::_destroy() {
    m_game_text = nullptr;
    m_buttons.clear();
}

bool TextSizeSetting::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    // Kept so that _setTextSize can change the look of the buttons long after loading.
    menu_support::addButton(m_buttons, name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "game_text") == 0) {
        return menu_support::keepMember(m_game_text, node);
    }
    return menu_support::isButtonName(name);
}

void TextSizeSetting::onStart() {
    kestro::KRNode::onStart();
    const GameManager* game = GameManager::getInstance();
    // Without a story state the screen starts with size 0, the normal one.
    const int size = game != nullptr ? game->getTextSize() : 0;
    if (m_game_text) {
        // Nobody speaks the sample: the name plate stays out of the picture.
        m_game_text->setSpeakerName("");
        m_game_text->setSpeakerVisible(false);
        m_game_text->setText(menu_support::message(kPreviewMessage));
    }
    // Sets the size that is already stored, for the sake of the button states, which nothing has
    // set up to here.
    _setTextSize(size);
}

void TextSizeSetting::_setTextSize(int size) {
    if (GameManager* game = GameManager::getInstance()) {
        game->setTextSize(size);
    }
    if (m_game_text) {
        m_game_text->updateTextSize(size);
        // The window divides its text into parts for one size; the preview starts over in the
        // parts of the new one.
        m_game_text->setText(menu_support::message(kPreviewMessage));
    }
    for (const auto& button : m_buttons) {
        const int id = button->getButtonId();
        // With size 1, kLargeSize is chosen and gets setActive(false, true), while kNormalSize
        // gets setActive(true, false). kBack matches neither half and so stays active.
        const bool chosen = (id == kNormalSize && size == 0) || (id == kLargeSize && size == 1);
        button->setActive(!chosen, chosen);
    }
}

bool TextSizeSetting::onTap(kestro::KRButton* button, engine::Touch*) {
    switch (button->getButtonId()) {
        case kNormalSize:
            GameManager::playConfirmSE();
            _setTextSize(0);
            break;
        case kLargeSize:
            GameManager::playConfirmSE();
            _setTextSize(1);
            break;
        case kBack:
            GameManager::playCancelSE();
            menu_support::replaceGameNode("settings.ccbi");
            break;
        default:
            break;
    }
    return true;
}
