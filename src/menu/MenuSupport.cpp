#include "menu/MenuSupport_internal.h"

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "menu/MainMenuScene.h"
#include "story/GameManager.h"

namespace menu_support {

std::string message(const std::string& key) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master ? master->i18n(key) : key;
}

void openOneButtonPopup(const std::string& key, std::function<void()> closed) {
    if (SceneManager::s_pInstance == nullptr) {
        if (closed) {
            closed();
        }
        return;
    }
    SceneManager::s_pInstance->openOneButtonPopup("", message(key).c_str(), std::move(closed), nullptr);
}

void openTwoButtonPopup(const std::string& key, std::function<void()> yes, std::function<void()> no) {
    if (SceneManager::s_pInstance == nullptr) {
        if (no) {
            no();
        }
        return;
    }
    SceneManager::s_pInstance->openTwoButtonPopup("", message(key).c_str(), std::move(yes), std::move(no));
}

void replaceGameNode(const char* layout) {
    if (SceneManager::s_pInstance) {
        SceneManager::s_pInstance->replaceGameNode(layout);
    }
}

bool openDialog(const char* layout, std::function<void()> closed) {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    return ui != nullptr && ui->beginDialog(layout, closed) != nullptr;
}

engine::RefPtr<kestro::KRNode> openBusyOverlay() {
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    return engine::RefPtr<kestro::KRNode>(ui ? ui->beginDialog("loading.ccbi") : nullptr);
}

void closeBusyOverlay(const engine::RefPtr<kestro::KRNode>& overlay) {
    if (overlay && overlay->getParent() && kestro::KRUIManager::s_pInstance) {
        kestro::KRUIManager::s_pInstance->endDialog(overlay.get(), nullptr);
    }
}

void startGameReturningTo(const char* returnLayout) {
    GameManager* game = GameManager::getInstance();
    if (game == nullptr) {
        return;
    }
    const std::string layout = returnLayout ? returnLayout : "";
    game->startGame([layout] {
        if (SceneManager::s_pInstance) {
            SceneManager::s_pInstance->replaceScene(MainMenuScene::createShowing(layout));
        }
    });
}

void showHeroNode(const engine::RefPtr<engine::Node> (&nodes)[4], int episodeId) {
    for (int index = 0; index < 4; ++index) {
        if (nodes[index]) {
            nodes[index]->setVisible(episodeId == index + 2);
        }
    }
}

void writeTicketLabel(engine::Label* label) {
    const UserDataManager* users = UserDataManager::getInstance();
    const UserStatusData* status = users ? users->getUserStatusData() : nullptr;
    if (label != nullptr && status != nullptr) {
        label->setString(std::to_string(status->getTicketNum()));
    }
}

}  // namespace menu_support
