/*
 * Swaps points for tickets, and keeps the balances on show and the exchange buttons in step with
 * what the player holds. Layout binding collects the labels and buttons, onStart draws them, and
 * from then on taps drive the menu. An action that waits for the server, the store or another
 * dialog locks the menu first, and the callback that ends the action unlocks it. Those callbacks
 * hold a counted reference to the menu, so it is still there when a late answer arrives.
 */
#include "shop/ExchangeMenu.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "data/MasterDataManager.h"
#include "data/MessageFormat.h"
#include "engine/base/Log.h"
#include "engine/text/Label.h"
#include "net/ApiManager.h"
#include "shop/PointGetSelect.h"
#include "shop/ShopServices.h"
#include "story/GameManager.h"

namespace {

// The ids must match the ones the layout gives its buttons: onTap switches on them, and _drawPoint
// uses the first two to find the buttons it greys out.
enum ButtonId {
    kStoryTicket = 1,
    kEndingTicket = 2,
    kClose = 3,
    kShop = 4,
    kBuyEndingTickets = 5,
    kEarnPoints = 6
};

// One key serves both the price written into the description and the check that enables the
// button, so the two cannot disagree.
constexpr const char* kStoryTicketPrice = "TICKET_EXCHANGE_POINT";
constexpr const char* kEndingTicketPrice = "ENDING_TICKET_EXCHANGE_POINT";

// A price constant in whole points. A constant that is not a number a player could hold (not
// finite, beyond an int) makes its exchange unreachable rather than free.
int pointsOf(const char* key) {
    const MasterDataManager* master = MasterDataManager::getInstance();
    const float value = master != nullptr ? master->getFloatConstant(key) : 0.0f;
    // The largest int has no exact float and rounds up to 2147483648, which no int can hold. With
    // > in place of >= that value would reach the cast below and overflow it.
    if (!std::isfinite(value) || value >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    // The cast drops the fraction, so a constant of 30.9 costs 30 points; zero and negative
    // constants cost nothing.
    return value <= 0.0f ? 0 : static_cast<int>(value);
}

}  // namespace

ExchangeMenu* ExchangeMenu::create() {
    return kestro::createLayoutNode<ExchangeMenu>();
}

ExchangeMenu::ExchangeMenu() {
    _clear();
}

ExchangeMenu::~ExchangeMenu() {
    _destroy();
}

void ExchangeMenu::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

void ExchangeMenu::_destroy() {
    m_story_ticket_label.reset();
    m_ending_ticket_label.reset();
    m_point_label.reset();
    m_buttons.clear();
}

// Returns true once a node has been claimed. Button listeners are set before the target check, so
// nodes meant for another target go through that step too. The exact label names are tried before
// the prefixes.
bool ExchangeMenu::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    using shop_support::hasPrefix;
    if (shop_support::collectButton(m_buttons, name, node) ||
        shop_support::bindNamed<engine::Label>(name, node,
                                               {{"story_ticket_label", &m_story_ticket_label},
                                                {"ending_ticket_label", &m_ending_ticket_label},
                                                {"point_label", &m_point_label}})) {
        return true;
    }
    auto* label = dynamic_cast<engine::Label*>(node);
    const bool storyDesc = hasPrefix(name, "story_ticket_desc");
    if (label != nullptr && (storyDesc || hasPrefix(name, "ending_ticket_desc"))) {
        // The text is the message's own words; only its one "%d" takes the price.
        shop_support::useGameFont(label);
        // The label arrives holding a message key and leaves holding finished text, so this must
        // run once per label: a second pass would look the text up as if it were a key.
        label->setString(formatMessage(shop_support::message(label->getString()),
                                       pointsOf(storyDesc ? kStoryTicketPrice : kEndingTicketPrice)));
        return true;
    }
    return shop_support::translateMember(name, node, "label") ||
           shop_support::translateMember(name, node, "title");
}

void ExchangeMenu::onStart() {
    _drawPoint();
}

// The points are read once, so the number shown and both button states rest on the same value.
// With a price of 60, holding 59 greys the button and holding 60 enables it.
void ExchangeMenu::_drawPoint() {
    shop_support::writeNumber(m_story_ticket_label.get(), shop_support::storyTickets());
    shop_support::writeNumber(m_ending_ticket_label.get(), shop_support::endingTickets());
    const int held = shop_support::points();
    shop_support::writeNumber(m_point_label.get(), held);
    shop_support::setButtonsActive(m_buttons, kStoryTicket, held >= pointsOf(kStoryTicketPrice), true);
    shop_support::setButtonsActive(m_buttons, kEndingTicket, held >= pointsOf(kEndingTicketPrice), true);
}

int ExchangeMenu::getBackButtonId() const {
    return kClose;
}

// Reports the tap as handled in every case, including taps on a locked menu and unknown ids.
bool ExchangeMenu::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kStoryTicket:
            _exchange(shop_support::kAssetStoryTicket, "MS_EXCHANGE_STORYTICKET");
            break;
        case kEndingTicket:
            _exchange(shop_support::kAssetEndingTicket, "MS_EXCHANGE_ENDINGTICKET");
            break;
        case kClose:
            // Locked, so that a second tap cannot close it twice.
            setLocked(true);
            GameManager::playCancelSE();
            // Captures nothing from the menu, which is closed by then, and looks the game up at
            // that moment because it may no longer exist.
            addEndFunc([]() {
                if (GameManager* game = GameManager::getInstance()) {
                    game->setRestartDisplay(true);
                }
            });
            shop_support::closeDialog(this);
            break;
        case kShop: {
            setLocked(true);
            GameManager::playConfirmSE();
            engine::RefPtr<ExchangeMenu> self(this);
            shop_support::openShop([self]() {
                self->_drawPoint();
                self->setLocked(false);
            });
            break;
        }
        case kBuyEndingTickets:
            _buy(button->getSku());
            break;
        case kEarnPoints: {
            // A player short of points earns them here and exchanges them at once.
            setLocked(true);
            GameManager::playConfirmSE();
            engine::RefPtr<ExchangeMenu> self(this);
            // When the dialog does not open, its callback cannot be relied on to lift the lock, so
            // it is lifted here.
            if (!PointGetSelect::open([self]() {
                    self->_drawPoint();
                    self->setLocked(false);
                })) {
                setLocked(false);
            }
            break;
        }
        default:
            break;
    }
    return true;
}

// Asks for one ticket per tap. Without an API client it returns before locking, so the menu stays
// usable.
void ExchangeMenu::_exchange(int assetId, const char* doneMessage) {
    ApiManager* api = ApiManager::getInstance();
    if (api == nullptr) {
        return;
    }
    setLocked(true);
    GameManager::playConfirmSE();
    engine::RefPtr<ExchangeMenu> self(this);
    const std::string done = doneMessage;
    api->requestExchangeAsset(
        assetId, 1,
        [self, done](Json*) {
            shop_support::showMessage(formatMessage(shop_support::message(done), 1));
            // The menu stays locked until the new balance is drawn; unlocking sooner would let the
            // player tap a button still enabled by the old points.
            self->_refreshThenUnlock();
        },
        [self](Json*) { self->setLocked(false); });
}

void ExchangeMenu::_buy(const std::string& sku) {
    if (sku.empty()) {
        engine::logError("shop", "the ending-ticket button of the exchange has no \"sku\"");
        return;
    }
    setLocked(true);
    GameManager::playConfirmSE();
    engine::RefPtr<ExchangeMenu> self(this);
    // Both callbacks share this reference, so whichever one runs can close the loading display.
    engine::RefPtr<kestro::KRNode> loading(shop_support::openLoading());
    const bool started = ShopServices::buy(
        sku,
        [self, loading](int, const char*) {
            shop_support::closeLoading(loading.get());
            shop_support::showMessage(shop_support::message("MS_ENDINGTICKET_BUY_COMPLETE"));
            self->_refreshThenUnlock();
        },
        [self, loading](int, const char*) {
            shop_support::closeLoading(loading.get());
            self->setLocked(false);
        });
    // A purchase that was refused at the start is cleaned up here, in the same way as the failure
    // callback does it.
    if (!started) {
        shop_support::closeLoading(loading.get());
        setLocked(false);
    }
}

// Each path ends by unlocking. If the status request fails, the old numbers stay on screen.
void ExchangeMenu::_refreshThenUnlock() {
    ApiManager* api = ApiManager::getInstance();
    if (api == nullptr) {
        setLocked(false);
        return;
    }
    engine::RefPtr<ExchangeMenu> self(this);
    api->requestUserStatus(
        [self](Json*) {
            self->_drawPoint();
            self->setLocked(false);
        },
        [self](Json*) { self->setLocked(false); });
}
