/*
 * Runs the main menu: it shows the ticket and ruby counts, the wait for the next ticket and a
 * banner, and sends each button to its screen, dialog or request. onRegisterVariable collects the
 * nodes, onStart sets up buttons and banner, and update keeps the counts current by reading the
 * user status again. Restoring and resetting hold the lock while an answer is pending, and each of
 * their callbacks has to release it. Those callbacks also hold a reference to the menu, so it
 * outlives the request.
 */
#include "menu/MainMenuUI.h"

#include <cstring>

#include "data/KRLocalDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Label.h"
#include "framework/KRCameraManager.h"
#include "menu/MainMenuScene.h"
#include "menu/MenuSupport_internal.h"
#include "net/ApiManager.h"
#include "net/DownloadManager.h"
#include "platform/KRDeviceInfo.h"
#include "platform/KRWebUtil.h"
#include "shop/KRPurchaseManager.h"
#include "shop/ShopUI.h"
#include "story/GameManager.h"

namespace {

const char* const kLogArea = "main-menu";

// Null without a UserDataManager or while it has no status; callers then leave the labels as they
// are.
const UserStatusData* currentStatus() {
    const UserDataManager* users = UserDataManager::getInstance();
    return users ? users->getUserStatusData() : nullptr;
}

}  // namespace

MainMenuUI* MainMenuUI::create() {
    return kestro::createLayoutNode<MainMenuUI>();
}

MainMenuUI::MainMenuUI() {
    _clear();
}

MainMenuUI::~MainMenuUI() {
    m_banner = nullptr;
    m_ticketNum = nullptr;
    m_rubyNum = nullptr;
    m_remainingTime = nullptr;
}

void MainMenuUI::_clear() {
    m_shownTicketNum = 0;
    m_labelCountdown = kLabelInterval;
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool MainMenuUI::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    // Collected for onStart, which enables or hides buttons by id.
    menu_support::addButton(m_buttons, name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "banner") == 0) {
        return menu_support::keepMember(m_banner, node);
    }
    if (std::strcmp(name, "ticket_num") == 0) {
        return menu_support::keepMember(m_ticketNum, node);
    }
    if (std::strcmp(name, "ruby_num") == 0) {
        return menu_support::keepMember(m_rubyNum, node);
    }
    if (std::strcmp(name, "remaining_time") == 0) {
        return menu_support::keepMember(m_remainingTime, node);
    }
    return menu_support::isButtonName(name);
}

void MainMenuUI::onStart() {
    kestro::KRNode::onStart();
    // The label's parent is the whole panel. It starts hidden, and update decides from the ticket
    // count whether it appears.
    if (m_remainingTime && m_remainingTime->getParent()) {
        m_remainingTime->getParent()->setVisible(false);
    }
    if (kestro::KRCameraManager::s_pInstance) {
        kestro::KRCameraManager::s_pInstance->FitToScreen(this);
    }
    GameManager* game = GameManager::getInstance();
    const SaveManager* saves = SaveManager::getInstance();
    for (const auto& button : m_buttons) {
        switch (button->getButtonId()) {
            case kStoryReset: {
                const int lastEpisode = game ? game->getLastPlayedEpisodeId() : 0;
                // A reset needs an episode that was played, with an id above 0, and a save for it.
                const bool saved = lastEpisode > 0 && saves != nullptr && saves->hasUserSaveData(lastEpisode);
                button->setActive(saved, true);
                break;
            }
            case kManualSave:
                button->setActive(game != nullptr && game->hasSave(), true);
                break;
            case kRestore:
                // The same platform test guards _restore, so the button is visible only where a
                // tap can work.
                button->setVisible(KRDeviceInfo::getPlatform() == "3");
                break;
            default:
                break;
        }
    }
    _downloadImage();
    _updateAssetsNum();
    if (UserDataManager* users = UserDataManager::getInstance()) {
        users->setTicketClockEnabled(true);
    }
}

void MainMenuUI::_downloadImage() {
    DownloadManager* downloads = DownloadManager::getInstance();
    if (downloads == nullptr) {
        if (m_banner) {
            m_banner->setVisible(false);
        }
        return;
    }
    downloads->downloadBanner();
    // Asked for right after the download call, and not again later by this screen: if there is no
    // texture at this moment, the banner stays hidden.
    engine::Texture2D* texture = downloads->getBanner();
    if (!m_banner) {
        return;
    }
    if (texture == nullptr) {
        m_banner->setVisible(false);
        return;
    }
    m_banner->setTexture(texture);
    const engine::Size size = texture->getContentSize();
    // The sprite takes the whole texture, since the banner's size need not match the picture in
    // the layout.
    m_banner->setTextureRect(engine::Rect(0, 0, size.width, size.height));
    m_banner->setVisible(true);
    // The link is stored only together with a visible picture. Until then it is empty and a tap on
    // the banner does nothing.
    m_bannerLink = downloads->getBannerUrl();
}

void MainMenuUI::_updateAssetsNum() {
    const UserStatusData* status = currentStatus();
    if (status == nullptr) {
        return;
    }
    if (m_ticketNum) {
        m_ticketNum->setString(std::to_string(status->getTicketNum()));
    }
    if (m_rubyNum) {
        m_rubyNum->setString(std::to_string(status->getRubyNum()));
    }
    // Remembered so that update can notice a changed ticket count without rewriting the labels
    // each frame.
    m_shownTicketNum = status->getTicketNum();
}

void MainMenuUI::update(float dt) {
    kestro::KRNode::update(dt);
    if (const UserStatusData* status = currentStatus()) {
        engine::Node* panel = m_remainingTime ? m_remainingTime->getParent() : nullptr;
        // With 2 or more tickets the panel is hidden; with 1 or 0 it is shown and its text is
        // renewed each frame.
        if (status->getTicketNum() > 1) {
            // Only this branch shows a new count at once. A drop from 2 to 1 takes the other
            // branch, and the number follows when the countdown below runs out.
            if (status->getTicketNum() != m_shownTicketNum) {
                _updateAssetsNum();
            }
            if (panel) {
                panel->setVisible(false);
            }
        } else {
            if (panel) {
                panel->setVisible(true);
            }
            if (m_remainingTime) {
                // The manager needs no null check here, because the status was obtained through it
                // in this same call.
                m_remainingTime->setString(UserDataManager::getInstance()->getRemainingTimeText());
            }
        }
    }
    // This slower refresh also catches ruby changes, which the ticket comparison above does not
    // look at.
    m_labelCountdown -= dt;
    if (m_labelCountdown < 0) {
        _updateAssetsNum();
        m_labelCountdown = kLabelInterval;
    }
}

bool MainMenuUI::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kSettings:
            GameManager::playConfirmSE();
            menu_support::replaceGameNode("settings.ccbi");
            break;
        case kShop:
            _openShop(0);
            break;
        case kPrologue:
            GameManager::playConfirmSE();
            _startPrologue();
            break;
        case kCharacters:
            GameManager::playConfirmSE();
            menu_support::replaceGameNode("charactersentaku.ccbi");
            break;
        case kStoryReset:
            _resetStory();
            break;
        case kManualSave: {
            GameManager::playConfirmSE();
            GameManager* game = GameManager::getInstance();
            // The save is checked again at the tap, as the button's state dates from onStart.
            if (game != nullptr && game->hasSave() && game->loadSave()) {
                menu_support::startGameReturningTo(nullptr);
            }
            break;
        }
        case kRestore:
            _restore();
            break;
        case kFacebook:
        case kTwitter:
        case kInstagram:
            // Passes the distance from kFacebook, so Facebook gives 0. The three ids have to stay
            // consecutive and in the order openSocialPage expects.
            menu_support::openSocialPage(button->getButtonId() - kFacebook);
            break;
        case kSaveMenu:
            GameManager::playConfirmSE();
            if (!menu_support::openDialog("save_menu.ccbi", nullptr)) {
                GameManager::playCancelSE();
            }
            break;
        case kRubyShop:
            _openShop(1);
            break;
        case kBanner:
            if (!m_bannerLink.empty()) {
                KRWebUtil::openUrl(m_bannerLink);
            }
            break;
        default:
            break;
    }
    return true;
}

void MainMenuUI::_openShop(int shopType) {
    // The shop type is not an argument of openDialog, so it is left in this static before the
    // dialog opens: 0 from the shop button, 1 from the ruby button.
    ShopUI::s_defaultShopType = shopType;
    if (!menu_support::openDialog("shop.ccbi", nullptr)) {
        GameManager::playCancelSE();
        return;
    }
    GameManager::playConfirmSE();
}

void MainMenuUI::_restore() {
    kestro::KRPurchaseManager* store = kestro::KRPurchaseManager::getInstance();
    // Only the Amazon build restores; elsewhere the store would never answer and the menu would
    // stay locked.
    if (store == nullptr || KRDeviceInfo::getPlatform() != "3") {
        GameManager::playCancelSE();
        return;
    }
    // Released only by the two store callbacks below, one for success and one for failure.
    setLocked(true);
    GameManager::playConfirmSE();
    engine::RefPtr<MainMenuUI> self(this);
    // Both callbacks keep the overlay, so whichever one runs can close it.
    engine::RefPtr<kestro::KRNode> overlay = menu_support::openBusyOverlay();
    store->restoreTransaction(
        [self, overlay] {
            self->setLocked(false);
            menu_support::closeBusyOverlay(overlay);
            if (ApiManager* api = ApiManager::getInstance()) {
                // The reply needs no handling here: update reads the status regularly and shows
                // the new counts. The popup does not wait for it.
                api->requestUserStatus([](Json*) {}, [](Json*) {});
            }
            menu_support::openOneButtonPopup("MS_RESTORE_SOMPLETE", nullptr);
        },
        [self, overlay] {
            self->setLocked(false);
            menu_support::closeBusyOverlay(overlay);
            menu_support::openOneButtonPopup("MS_RESTORE_FAILED", nullptr);
        });
}

void MainMenuUI::_resetStory() {
    // Locked before the question appears, and kept through the server request if the player
    // agrees.
    setLocked(true);
    GameManager::playConfirmSE();
    engine::RefPtr<MainMenuUI> self(this);
    menu_support::openTwoButtonPopup(
        "MS_STORY_RESET_CONFIRM_MESSAGE",
        [self] {
            // Without an ApiManager no reply would ever come, so the lock is released here.
            ApiManager* api = ApiManager::getInstance();
            if (api == nullptr) {
                self->setLocked(false);
                return;
            }
            api->requestChapterReset(
                1, 1,
                [self](Json*) {
                    // After a successful reset the menu stays locked until the player closes this
                    // message; a failed one unlocks it at once without a message.
                    menu_support::openOneButtonPopup("MS_STORY_RESET_COMPLETE_MESSAGE",
                                                     [self] { self->setLocked(false); });
                },
                [self](Json*) { self->setLocked(false); });
        },
        [self] { self->setLocked(false); });
}

void MainMenuUI::_startPrologue() {
    // The menu is not locked for it: a failure leaves nothing to undo, a further tap tries again.
    menu_support::startPrologue(nullptr);
}

void MainMenuUI::onEnd() {
    // The button references are dropped when the screen ends, before the base class does its own
    // work, and not left for the destructor.
    m_buttons.clear();
    kestro::KRNode::onEnd();
}
