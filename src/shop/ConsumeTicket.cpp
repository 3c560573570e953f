/*
 * Lets the player confirm spending one ticket, sends the spend and closes when the requests have
 * been answered. setAssetCategory selects which balance enables the spend button, which title is
 * shown and which request _spend sends. Each button locks the dialog before acting; spend and
 * cancel stay locked until the close, while the shop's callback unlocks it again. The caller's
 * callbacks are queued as end functions rather than called directly, so they run after the dialog
 * has gone.
 */
#include "shop/ConsumeTicket.h"

#include <cstring>
#include <utility>

#include "engine/text/Label.h"
#include "net/ApiManager.h"
#include "shop/ShopServices.h"
#include "story/GameManager.h"
#include "story/SceneMasterData.h"

namespace {

enum ButtonId { kSpend = 1, kCancel = 2, kShop = 3 };

}  // namespace

ConsumeTicket* ConsumeTicket::create() {
    return kestro::createLayoutNode<ConsumeTicket>();
}

ConsumeTicket::ConsumeTicket() {
    _clear();
}

ConsumeTicket::~ConsumeTicket() {
    _destroy();
}

void ConsumeTicket::_clear() {
    m_isOutSideTouchClose = false;
    m_assetCategory = kCategoryStoryTicket;
    m_storyId = 0;
    m_consumedCallback = nullptr;
    m_cancelledCallback = nullptr;
}

void ConsumeTicket::_destroy() {
    m_title.reset();
    m_story_ticket_label.reset();
    m_ending_ticket_label.reset();
    m_buttons.clear();
}

bool ConsumeTicket::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Done before the target check, so buttons registered for another target are offered to the
    // listener as well.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (shop_support::collectButton(m_buttons, name, node) ||
        shop_support::bindNamed<engine::Label>(name, node,
                                               {{"story_ticket_label", &m_story_ticket_label},
                                                {"ending_ticket_label", &m_ending_ticket_label}})) {
        return true;
    }
    if (!shop_support::translateMember(name, node, "title")) {
        return false;
    }
    // translateMember also accepts longer names that begin with "title"; only the exact name is
    // kept, as setAssetCategory later replaces its text.
    if (std::strcmp(name, "title") == 0) {
        shop_support::bindMember(m_title, node);
    }
    return true;
}

void ConsumeTicket::setAssetCategory(int category, std::function<void()> consumed,
                                     std::function<void()> cancelled) {
    // Reduces the value to one of the two categories, so the later comparisons need no third case:
    // 2 stays 2, while 0 or 7 becomes 1.
    m_assetCategory = category == kCategoryEndingTicket ? kCategoryEndingTicket : kCategoryStoryTicket;
    // The title exists only after the layout has registered it; called earlier, this would set the
    // category and callbacks but leave the title's text alone.
    if (m_title) {
        shop_support::useGameFont(m_title.get());
        m_title->setString(shop_support::message(
            m_assetCategory == kCategoryEndingTicket ? "MS_CONSUME_ENDINGTICKET" : "MS_CONSUME_STORYTICKET"));
    }
    m_consumedCallback = std::move(consumed);
    m_cancelledCallback = std::move(cancelled);
    // The category decides which balance counts, so the spend button is worked out again.
    _updateButtons();
}

void ConsumeTicket::setParam(int storyId) {
    m_storyId = storyId;
}

void ConsumeTicket::onStart() {
    m_isOutSideTouchClose = false;
    _updateLabels();
    // Repeated here because the balance may have changed since setAssetCategory, and because a
    // dialog opened without that call needs its buttons set too.
    _updateButtons();
    ShopServices::loadInterstitial();
}

void ConsumeTicket::_updateLabels() {
    shop_support::writeNumber(m_story_ticket_label.get(), shop_support::storyTickets());
    shop_support::writeNumber(m_ending_ticket_label.get(), shop_support::endingTickets());
}

void ConsumeTicket::_updateButtons() {
    const int held = m_assetCategory == kCategoryEndingTicket ? shop_support::endingTickets()
                                                              : shop_support::storyTickets();
    shop_support::setButtonsActive(m_buttons, kSpend, held >= 1, true);
}

int ConsumeTicket::getBackButtonId() const {
    return kCancel;
}

bool ConsumeTicket::onTap(kestro::KRButton* button, engine::Touch*) {
    if (isLocked()) {
        return true;
    }
    switch (button->getButtonId()) {
        case kSpend:
            GameManager::playConfirmSE();
            // Locked before the request goes out, so a second tap while the server is answering
            // cannot spend another ticket.
            setLocked(true);
            _spend();
            break;
        case kCancel:
            setLocked(true);
            GameManager::playConfirmSE();
            if (m_cancelledCallback) {
                // Queued before closeDialog, so that it is already in place when the dialog ends.
                addEndFunc(m_cancelledCallback);
            }
            shop_support::closeDialog(this);
            break;
        case kShop: {
            setLocked(true);
            GameManager::playConfirmSE();
            // The shop's callback holds a reference, so the dialog object is still alive when the
            // shop closes, even if it has left the stage by then.
            engine::RefPtr<ConsumeTicket> self(this);
            shop_support::openShop([self]() {
                self->setLocked(false);
                self->_updateLabels();
                self->_updateButtons();
            });
            break;
        }
        default:
            break;
    }
    return true;
}

void ConsumeTicket::_spend() {
    engine::RefPtr<ConsumeTicket> self(this);
    // Used as both success and failure handler, so it ignores the answer. The captured reference
    // keeps the dialog alive while a request is under way.
    auto close = [self](Json*) { shop_support::closeDialog(self.get()); };
    ApiManager* api = ApiManager::getInstance();
    GameManager* game = GameManager::getInstance();
    const SceneMasterData* page = game != nullptr ? game->getCurrentSceneMasterData() : nullptr;
    // The caller re-reads the state once the dialog has gone, whatever the server said.
    if (m_consumedCallback) {
        addEndFunc(m_consumedCallback);
    }
    // A story ticket is spent on the current page and needs its ids; an ending ticket uses only
    // m_storyId, so a missing page does not stop it. When this branch closes the dialog no request
    // is sent, but the consumed callback is already queued and still runs.
    if (api == nullptr || (m_assetCategory == kCategoryStoryTicket && page == nullptr)) {
        close(nullptr);
        return;
    }
    // Runs only after a successful spend, to fetch the new balances; the dialog then closes
    // whether or not that second request succeeds. A failed spend goes straight to close.
    auto refresh = [close](Json*) {
        if (ApiManager* again = ApiManager::getInstance()) {
            again->requestUserStatus(close, close);
        }
    };
    if (m_assetCategory == kCategoryEndingTicket) {
        api->requestEndingTicketConsumption(m_storyId, refresh, close);
    } else {
        api->requestTicketConsumption(page->getStoryId(), page->getPageId(), refresh, close);
    }
}
