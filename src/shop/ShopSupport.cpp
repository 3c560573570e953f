/*
 * Gives the shop screens their common label, balance, popup and dialog helpers. Balances and
 * messages are looked up afresh on each call, so nothing here goes stale when the scene or the
 * status record changes. Dialogs open and close through the UI manager; where a manager is absent,
 * the helpers fall back to 0, the key itself, null or running the waiting callback at once.
 */
#include "shop/ShopSupport_internal.h"

#include <utility>

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/text/Label.h"
#include "framework/KRNode.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "shop/ShopUI.h"
#include "story/GameManager.h"
#include "story/GameScene.h"

namespace shop_support {

namespace {

// Null before there is a user manager or a record; the balance functions below turn that into 0.
UserStatusData* status() {
    UserDataManager* user = UserDataManager::getInstance();
    return user != nullptr ? user->getUserStatusData() : nullptr;
}

}  // namespace

bool collectButton(ButtonList& buttons, const char* name, engine::Node* node) {
    auto* button = dynamic_cast<kestro::KRButton*>(node);
    if (button == nullptr || !hasPrefix(name, kButtonPrefix)) {
        return false;
    }
    buttons.emplace_back(button);
    return true;
}

void useGameFont(engine::Label* label) {
    if (label == nullptr) {
        return;
    }
    // The size loses its fraction on the way through int: 24.6 becomes 24.
    const auto size = static_cast<float>(static_cast<int>(label->getSystemFontSize()));
    label->setTTFConfig({kFontFile, size});
}

void translate(engine::Label* label) {
    if (label == nullptr) {
        return;
    }
    useGameFont(label);
    // The label's own text is the key, so this is meant to run once per label; a second run would
    // look up the translated text as a key.
    label->setString(message(label->getString()));
}

bool translateMember(const char* name, engine::Node* node, const char* prefix) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label == nullptr || !hasPrefix(name, prefix)) {
        return false;
    }
    translate(label);
    return true;
}

std::string message(const std::string& key) {
    // Asked as each text is looked up, not kept: the same dialog class opens from the menus and
    // from the story.
    const kestro::KRSceneManager* scenes = kestro::KRSceneManager::s_pInstance;
    const GameManager* game = GameManager::getInstance();
    // A null current scene fails the cast as well and leads to the master data below.
    if (scenes != nullptr && game != nullptr &&
        dynamic_cast<GameScene*>(scenes->getCurrentScene()) != nullptr) {
        return game->getMessage(key);
    }
    MasterDataManager* master = MasterDataManager::getInstance();
    return master != nullptr ? master->i18n(key) : key;
}

void writeNumber(engine::Label* label, int value) {
    writeText(label, std::to_string(value));
}

void writeText(engine::Label* label, const std::string& text) {
    if (label != nullptr) {
        label->setString(text);
    }
}

int storyTickets() {
    return status() != nullptr ? status()->getTicketNum() : 0;
}

int endingTickets() {
    return status() != nullptr ? status()->getEndingTicketNum() : 0;
}

int rubies() {
    return status() != nullptr ? status()->getRubyNum() : 0;
}

int points() {
    return status() != nullptr ? status()->getTapjoyPoint() : 0;
}

void setButtonsActive(const ButtonList& buttons, int id, bool active, bool gray) {
    // Goes through the whole list, since several buttons may share an id; buttons with other ids
    // keep their state.
    for (const engine::RefPtr<kestro::KRButton>& button : buttons) {
        if (button->getButtonId() == id) {
            button->setActive(active, gray);
        }
    }
}

void showMessage(const std::string& text, std::function<void()> first) {
    if (SceneManager::s_pInstance != nullptr) {
        SceneManager::s_pInstance->openOneButtonPopup("", text.c_str(), std::move(first), nullptr);
    } else if (first) {
        // With no popup to wait for, the follow-up runs now, so that a caller relying on it still
        // goes on.
        first();
    }
}

kestro::KRNode* openLoading() {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    return ui != nullptr ? ui->beginDialog(kLoadingLayout) : nullptr;
}

void closeLoading(kestro::KRNode* loading) {
    // A scene switch may have taken the overlay away already.
    if (loading != nullptr && loading->getParent() != nullptr) {
        closeDialog(loading);
    }
}

bool openShop(int tab, const std::function<void()>& closed) {
    // Set before the dialog is built, because ShopUI reads it in its constructor and again when it
    // starts. It stays set, so later calls without a tab reuse it.
    ShopUI::s_defaultShopType = tab;
    return openShop(closed);
}

bool openShop(const std::function<void()>& closed) {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    if (ui != nullptr && ui->beginDialog(kShopLayout, closed) != nullptr) {
        return true;
    }
    // Covers both a missing UI manager and a layout that could not be opened.
    if (closed) {
        closed();
    }
    return false;
}

void closeDialog(kestro::KRNode* dialog) {
    if (kestro::KRUIManager::s_pInstance != nullptr && dialog != nullptr) {
        kestro::KRUIManager::s_pInstance->endDialog(dialog, nullptr);
    }
}

}  // namespace shop_support
