/*
 * Gives the menu screens their shared steps: showing messages, opening dialogs, starting a story
 * and coming back to the menu, and filling in hero nodes and ticket labels. The functions keep no
 * state of their own; they fetch the managers at each call and handle a null one, so a popup
 * without a scene manager still runs a callback. Starting the prologue is the longest path: it
 * loads the save, or asks the server for one and tries again from the answer, and then goes
 * through the same story start as a loaded save.
 */
#include "menu/MenuSupport_internal.h"

#include <iterator>

#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/text/Label.h"
#include "framework/KRUIManager.h"
#include "framework/SceneManager.h"
#include "menu/MainMenuScene.h"
#include "net/ApiManager.h"
#include "platform/KRWebUtil.h"
#include "shop/KRTapjoyManager.h"
#include "story/GameManager.h"

namespace menu_support {

std::string message(const std::string& key) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    return master ? master->i18n(key) : key;
}

void openOneButtonPopup(const std::string& key, std::function<void()> closed) {
    // Without a scene manager the popup counts as closed at once, so a caller that unlocks its
    // screen in `closed` is not left waiting.
    if (SceneManager::s_pInstance == nullptr) {
        if (closed) {
            closed();
        }
        return;
    }
    SceneManager::s_pInstance->openOneButtonPopup("", message(key).c_str(), std::move(closed), nullptr);
}

void openTwoButtonPopup(const std::string& key, std::function<void()> yes, std::function<void()> no) {
    // A question that cannot be shown is answered with no, so nothing is confirmed without the
    // player.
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
    // An overlay that has already left its parent is skipped, so a dialog that is gone is not
    // ended again.
    if (overlay && overlay->getParent() && kestro::KRUIManager::s_pInstance) {
        kestro::KRUIManager::s_pInstance->endDialog(overlay.get(), nullptr);
    }
}

void startGameReturningTo(const char* returnLayout) {
    GameManager* game = GameManager::getInstance();
    if (game == nullptr) {
        return;
    }
    // The callback runs only when the story ends, when the caller's pointer may no longer be
    // valid, so it holds a copy of the text. A null layout becomes an empty string.
    const std::string layout = returnLayout ? returnLayout : "";
    game->startGame([layout] {
        if (SceneManager::s_pInstance) {
            SceneManager::s_pInstance->replaceScene(MainMenuScene::createShowing(layout));
        }
    });
}

namespace {

// Server answers in a row that may still leave the prologue without a loadable save before the
// start gives up: one answer stores the save, so more means the save does not load, and asking
// forever would keep the screen locked and the server busy.
constexpr int kPrologueOpenAttempts = 3;

// Each success answer calls this again with one attempt fewer. Starting from 3, requests go out at
// 3, 2 and 1; the call with 0 still tries to load the save the third answer brought, and only then
// gives up.
void startPrologueAttempt(const std::function<void()>& failed, int attemptsLeft) {
    GameManager* game = GameManager::getInstance();
    const SaveManager* saves = SaveManager::getInstance();
    ApiManager* api = ApiManager::getInstance();
    if (game != nullptr && saves != nullptr && saves->hasUserSaveData(1) && game->loadSaveData(1)) {
        game->setAutoSaveEnabled(true);
        startGameReturningTo(nullptr);
        return;
    }
    if (game == nullptr || saves == nullptr || api == nullptr || attemptsLeft <= 0) {
        if (attemptsLeft <= 0) {
            engine::logWarning("menu", "the prologue's save still does not load after the server's answers");
        }
        if (failed) {
            failed();
        }
        return;
    }
    // The answer may come after this call has returned, so both callbacks hold their own copies of
    // `failed` and the count.
    api->requestChapterOpen(
        1, 1, 0, [failed, attemptsLeft](Json*) { startPrologueAttempt(failed, attemptsLeft - 1); },
        [failed](Json*) {
            if (failed) {
                failed();
            }
        });
}

}  // namespace

void startPrologue(std::function<void()> failed) {
    startPrologueAttempt(failed, kPrologueOpenAttempts);
}

void openSocialPage(int network) {
    struct Page {
        const char* settingKey;
        const char* event;
    };
    static const Page kPages[] = {{"KESTRO_SOCIAL_FACEBOOK_URL", "facebook"},
                                  {"KESTRO_SOCIAL_TWITTER_URL", "twitter"},
                                  {"KESTRO_SOCIAL_INSTAGRAM_URL", "instagram"}};
    // Checked before the table is indexed, since the number comes from a caller's button id.
    if (network < 0 || network >= static_cast<int>(std::size(kPages))) {
        return;
    }
    const Page& page = kPages[network];
    const std::string url = engine::Config::getInstance().get(page.settingKey);
    if (!url.empty()) {
        KRWebUtil::openUrl(url);
    }
    if (KRTapjoyManager* offers = KRTapjoyManager::getInstance()) {
        offers->trackEvent(page.event);
    }
}

void showHeroNode(const engine::RefPtr<engine::Node> (&nodes)[4], int episodeId) {
    for (int index = 0; index < 4; ++index) {
        if (nodes[index]) {
            // Index 0 stands for episode 2, so episode 3 shows nodes[1]. An episode outside 2 to
            // 5, such as 1, hides all four.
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
