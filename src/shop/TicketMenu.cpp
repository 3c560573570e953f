/*
 * Lets a tap lock the menu and start one errand, whose callbacks unlock it again unless the menu
 * is being left. The callbacks hold counted references to the menu, so it outlives videos, dialogs
 * and requests that finish late. A watched video leads to a report to the server and then to a
 * refresh of the player's status, which ends in the unlock. The balances are read through
 * shop_support at each drawing and not kept here.
 */
#include "shop/TicketMenu.h"

#include <cstring>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/text/Label.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"
#include "net/ApiManager.h"
#include "shop/ShopServices.h"
#include "story/GameManager.h"

namespace {

enum ButtonId { kVideo = 1, kOfferWall = 2, kStopReading = 3, kShop = 4, kExchange = 5 };

}  // namespace

TicketMenu* TicketMenu::create() {
    return kestro::createLayoutNode<TicketMenu>();
}

TicketMenu::TicketMenu() {
    _clear();
}

TicketMenu::~TicketMenu() {
    _destroy();
}

void TicketMenu::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

void TicketMenu::_destroy() {
    m_point_label.reset();
    m_story_ticket_label.reset();
    m_ending_ticket_label.reset();
    m_buttons.clear();
}

bool TicketMenu::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Comes before the target check, so it also runs for nodes registered with another target or
    // without a name.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (shop_support::collectButton(m_buttons, name, node) ||
        shop_support::bindNamed<engine::Label>(name, node,
                                               {{"point_label", &m_point_label},
                                                {"story_ticket_label", &m_story_ticket_label},
                                                {"ending_ticket_label", &m_ending_ticket_label}})) {
        return true;
    }
    return shop_support::translateMember(name, node, "title");
}

// The base call sets the state that isLocked reports. The shop button is missing from the loop,
// yet its taps are refused too, because onTap tests the lock before it looks at the id.
void TicketMenu::setLocked(bool locked) {
    kestro::KRNode::setLocked(locked);
    for (int id : {kVideo, kOfferWall, kStopReading, kExchange}) {
        shop_support::setButtonsActive(m_buttons, id, !locked, true);
    }
}

// Draws the balances already at hand, so the labels are filled while the point sync is still under
// way.
void TicketMenu::onStart() {
    _showTicketNum();
    ShopServices::syncPoints();
}

void TicketMenu::update(float) {
    if (ShopServices::isPointsSynced()) {
        _showTicketNum();
    }
}

void TicketMenu::_showTicketNum() {
    shop_support::writeNumber(m_point_label.get(), shop_support::points());
    shop_support::writeNumber(m_story_ticket_label.get(), shop_support::storyTickets());
    shop_support::writeNumber(m_ending_ticket_label.get(), shop_support::endingTickets());
}

// The five known buttons take the lock before their work starts: a callback may run before the
// call returns, and a lock taken after it would stay on. Buttons 3 and 5 have no unlock, since the
// story is left or the menu replaced. A tap on a locked menu still counts as handled.
bool TicketMenu::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    const int id = button->getButtonId();
    switch (id) {
        case kVideo:
            setLocked(true);
            GameManager::playConfirmSE();
            _playVideo();
            break;
        case kOfferWall:
            setLocked(true);
            GameManager::playConfirmSE();
            _showOfferWall();
            break;
        case kStopReading:
            setLocked(true);
            GameManager::playConfirmSE();
            if (GameManager* game = GameManager::getInstance()) {
                game->exitGame();
            }
            break;
        case kShop: {
            setLocked(true);
            GameManager::playConfirmSE();
            engine::RefPtr<TicketMenu> self(this);
            shop_support::openShop([self]() {
                self->setLocked(false);
                self->_showTicketNum();
            });
            break;
        }
        case kExchange:
            setLocked(true);
            GameManager::playConfirmSE();
            if (kestro::KRUIManager::s_pInstance != nullptr) {
                kestro::KRUIManager::s_pInstance->replaceDialog(this, shop_support::kExchangeLayout);
            }
            break;
        default:
            break;
    }
    return true;
}

void TicketMenu::_playVideo() {
    engine::RefPtr<TicketMenu> self(this);
    // Serves the two failing paths. After a watched video the lock stays until
    // _requestVideoComplete releases it, so no second video starts while the first is being
    // reported.
    auto unlock = [self]() { self->setLocked(false); };
    if (!ShopServices::isOfferWallConnected()) {
        shop_support::showMessage(shop_support::message("MS_VIDEO_FAILED"), unlock);
        return;
    }
    engine::RefPtr<kestro::KRNode> loading(shop_support::openLoading());
    ShopServices::playVideoAd(
        [self, loading]() {
            shop_support::closeLoading(loading.get());
            self->_requestVideoComplete();
        },
        [loading, unlock]() {
            shop_support::closeLoading(loading.get());
            shop_support::showMessage(shop_support::message("MS_ANDROID_VIDEO_UNAVAILABLE"), unlock);
        });
}

void TicketMenu::_showOfferWall() {
    engine::RefPtr<TicketMenu> self(this);
    if (!ShopServices::isOfferWallConnected()) {
        shop_support::showMessage(shop_support::message("MS_OFFERWALL_FAILED"),
                                  [self]() { self->setLocked(false); });
        return;
    }
    // New points arrive through the offer wall's synchronisation, which redraws the counters.
    engine::RefPtr<kestro::KRNode> loading(shop_support::openLoading());
    auto closed = [self, loading]() {
        shop_support::closeLoading(loading.get());
        self->setLocked(false);
    };
    ShopServices::showOfferWall(closed, closed);
}

// Reports again after each failure, with no limit on the tries, and the menu stays locked
// meanwhile. If two reports fail at once and the third is accepted, the status is asked for after
// about 2 seconds.
void TicketMenu::_requestVideoComplete() {
    ApiManager* api = ApiManager::getInstance();
    if (api == nullptr) {
        setLocked(false);
        return;
    }
    engine::RefPtr<TicketMenu> self(this);
    api->requestTJVideoComplete(
        [self](Json*) {
            // The server has taken the report by now, so a failed status refresh only unlocks;
            // going back to the report would claim the same video twice.
            auto unlock = [self](Json*) { self->setLocked(false); };
            ApiManager::getInstance()->requestUserStatusOnly(
                [self](Json*) {
                    self->_showTicketNum();
                    self->setLocked(false);
                },
                unlock);
        },
        [self](Json*) {
            // The player watched the video: its reward is reported until the server takes it.
            kestro::KRSceneManager* stage = kestro::KRSceneManager::s_pInstance;
            if (stage == nullptr) {
                self->setLocked(false);
                return;
            }
            // The wait runs on the scene manager because an action on the menu would stop once the
            // menu is taken off the stage.
            stage->runAction(engine::Sequence::create(
                {engine::DelayTime::create(kVideoRetryDelay),
                 engine::CallFunc::create([self]() { self->_requestVideoComplete(); })}));
        });
}
