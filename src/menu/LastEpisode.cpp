/*
 * Offers the endings of the current episode and either plays one or sells it first. A tap on a
 * paid ending goes to _startGame, which plays it at once if it is completed or bought, and
 * otherwise asks for confirmation and sends the purchase to the server. The free ending goes
 * straight to _play. The lock is held from the question until the answer or the server's reply, so
 * a second purchase cannot be started meanwhile.
 */
#include "menu/LastEpisode.h"

#include <cmath>
#include <cstring>

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "engine/base/Log.h"
#include "engine/text/Label.h"
#include "menu/MenuSupport_internal.h"
#include "net/ApiManager.h"
#include "platform/KRDeviceInfo.h"
#include "story/GameManager.h"
#include "story/StoryMasterData.h"

namespace {

const char* const kLogArea = "last-episode";
const char* const kHeroMembers[4] = {"sulko_node", "tavin_node", "vardo_node", "pemra_node"};

int currentEpisode() {
    const GameManager* game = GameManager::getInstance();
    return game ? game->getEpisodeId() : 0;
}

}  // namespace

LastEpisode* LastEpisode::create() {
    return kestro::createLayoutNode<LastEpisode>();
}

// For episode 2 and "good" the result is the package name followed by "_EPISODE2_good". The same
// id is used to look up a purchase and to request it, so a changed format would no longer match
// purchases already recorded.
std::string LastEpisode::billingId(int episodeId, const std::string& name) {
    return KRDeviceInfo::getPackageName() + "_EPISODE" + std::to_string(episodeId) + "_" + name;
}

LastEpisode::LastEpisode() {
    _clear();
}

LastEpisode::~LastEpisode() {
    for (auto& node : m_heroNodes) {
        node = nullptr;
    }
    m_ticketLabel = nullptr;
}

void LastEpisode::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

bool LastEpisode::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    for (int index = 0; index < 4; ++index) {
        if (std::strcmp(name, kHeroMembers[index]) == 0) {
            return menu_support::keepMember(m_heroNodes[index], node);
        }
    }
    if (std::strcmp(name, "story_ticket_label") == 0) {
        return menu_support::keepMember(m_ticketLabel, node);
    }
    return menu_support::isButtonName(name);
}

void LastEpisode::onStart() {
    kestro::KRNode::onStart();
    menu_support::writeTicketLabel(m_ticketLabel.get());
    menu_support::showHeroNode(m_heroNodes, currentEpisode());
    // Switched off as soon as the list appears, and again in _play after an ending has been
    // loaded.
    if (GameManager* game = GameManager::getInstance()) {
        game->setAutoSaveEnabled(false);
    }
}

bool LastEpisode::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kBack:
            GameManager::playCancelSE();
            menu_support::replaceGameNode("character_explanation.ccbi");
            break;
        case kShop: {
            setLocked(true);
            GameManager::playConfirmSE();
            engine::RefPtr<LastEpisode> self(this);
            if (!menu_support::openDialog("shop.ccbi", [self] { self->setLocked(false); })) {
                // No shop in this build: nothing opened, so nothing will close.
                GameManager::playCancelSE();
                setLocked(false);
            }
            break;
        }
        case kGoodEnd:
            _startGame("good");
            break;
        case kHappyEnd:
            _startGame("happy");
            break;
        case kTwinsEnd:
            _startGame("twins");
            break;
        case kNonTwinsEnd:
            // _play makes no sound itself, so the free ending plays the confirm sound here, as
            // _startGame does for the paid ones.
            GameManager::playConfirmSE();
            _play("non_twins");
            break;
        default:
            break;
    }
    return true;
}

void LastEpisode::_startGame(const std::string& name) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const UserDataManager* users = UserDataManager::getInstance();
    const StoryMasterData* story =
        master ? master->getStoryDataByName(currentEpisode(), kEndingChapter, name) : nullptr;
    GameManager::playConfirmSE();
    // A story can only come from an existing master, so master needs no check of its own after
    // this point.
    if (story == nullptr || users == nullptr) {
        engine::logError(kLogArea, "episode %d has no ending \"%s\"", currentEpisode(), name.c_str());
        return;
    }
    const int episodeId = story->getEpisodeId();
    const std::string billing = billingId(episodeId, name);
    // Either condition is enough: an ending that was completed without being bought also replays
    // without a charge.
    if (users->isCompleted(story->getStoryId()) ||
        users->isPurchasedChoice(episodeId, story->getChapterId(), billing)) {
        _play(name);
        return;
    }
    // The constant is a float and is rounded down to whole rubies, so 30.9 would cost 30.
    const int price = static_cast<int>(std::floor(master->getFloatConstant("LAST_EPISODE_RUBY_NUM")));
    // From here each way out has to unlock: a refusal, a missing ApiManager, and the server's
    // success or failure. The callbacks hold a reference to the screen, since the reply may come
    // late.
    setLocked(true);
    engine::RefPtr<LastEpisode> self(this);
    _confirmRubies(
        "MS_OPEN_STORY", price,
        [self, episodeId, price, billing] {
            // Looked up only when the player agrees, because the manager may have gone while the
            // popup was open.
            ApiManager* api = ApiManager::getInstance();
            if (api == nullptr) {
                self->setLocked(false);
                return;
            }
            // The ending is not started here: once the purchase is recorded a further tap plays it.
            api->requestPremiumPurchase(
                episodeId, kEndingChapter, price, billing,
                [self](Json*) {
                    menu_support::openOneButtonPopup("MS_OPEN_STORY_COMPLETE", nullptr);
                    self->setLocked(false);
                },
                [self](Json*) { self->setLocked(false); });
        },
        [self] { self->setLocked(false); });
}

void LastEpisode::_play(const std::string& name) {
    GameManager* game = GameManager::getInstance();
    // A failed load changes nothing and leaves the player on the list. Autosave is turned off
    // after the load and before the start, so the replay begins with it off whatever the load did.
    if (game != nullptr && game->loadGameByName(currentEpisode(), kEndingChapter, name)) {
        game->setAutoSaveEnabled(false);
        menu_support::startGameReturningTo("last_episode.ccbi");
    }
}

void LastEpisode::_confirmRubies(const char* key, int price, std::function<void()> yes,
                                 std::function<void()> no) {
    // The ruby dialog with its balance belongs to the shop screens; until it is part of this
    // build the player confirms through the two-button message popup.
    engine::logInfo(kLogArea, "%d rubies asked for", price);
    // The popup gets only the text key; the amount to spend travels inside the caller's yes
    // callback.
    menu_support::openTwoButtonPopup(key, std::move(yes), std::move(no));
}
