// Helpers shared by the story's layout classes: a member of the expected type kept with one
// reference, the buttons of a layout collected in file order, message texts and labels, and the
// question before leaving a story.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "data/MasterDataManager.h"
#include "engine/base/RefPtr.h"
#include "engine/text/Label.h"
#include "framework/KRButton.h"
#include "framework/SceneManager.h"
#include "story/GameManager.h"

namespace story_layout {

// Keeps `node` in `slot` when it is a T; false (slot unchanged) otherwise.
template <class T>
bool bindMember(engine::RefPtr<T>& slot, engine::Node* node) {
    auto* typed = dynamic_cast<T*>(node);
    if (typed == nullptr) {
        return false;
    }
    slot.reset(typed);
    return true;
}

inline bool isButtonName(const char* name) {
    return name != nullptr && std::strncmp(name, "krButton", 8) == 0;
}

// Appends the button named `name` to `buttons` when the name marks a button.
inline void collectButton(std::vector<engine::RefPtr<kestro::KRButton>>& buttons, const char* name,
                          engine::Node* node) {
    if (!isButtonName(name)) {
        return;
    }
    if (auto* button = dynamic_cast<kestro::KRButton*>(node)) {
        buttons.emplace_back(button);
    }
}

// The text of a message key, in the language the reader reads the story in (the key itself
// without master data).
inline std::string message(const std::string& key) {
    if (const GameManager* game = GameManager::getInstance()) {
        return game->getMessage(key);
    }
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master ? master->i18n(key) : key;
}

// A label whose layout text is a message key: shown in the story's font at its own size, with
// the key's text.
inline void prepareMessageLabel(engine::Node* node, const char* fontFile) {
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        label->setTTFConfig({fontFile, static_cast<float>(static_cast<int>(label->getSystemFontSize()))});
        label->setString(message(label->getString()));
    }
}

// Asks whether to stop reading; yes runs the dialog's end functions and leaves the story.
inline void confirmLeavingStory(kestro::KRNode* dialog) {
    if (SceneManager::s_pInstance == nullptr) {
        return;
    }
    engine::RefPtr<kestro::KRNode> held(dialog);
    SceneManager::s_pInstance->openTwoButtonPopup(
        "", message("MS_GAME_END_CONFIRM").c_str(),
        [held] {
            held->runEndFunc();
            if (GameManager* game = GameManager::getInstance()) {
                game->exitGame();
            }
        },
        nullptr);
}

}  // namespace story_layout
