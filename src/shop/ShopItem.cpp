/*
 * Fills one shop row and turns a tap on it into a purchase or an exchange. setProduct and
 * setExchangeProduct write the labels, keep a copy of the data and set m_isExchange, which onTap
 * later reads to choose between _buy and _exchange. Both paths lock the row before they send
 * anything, and their callbacks hold a reference to the row, so it outlives a rebuild of the list
 * while an answer is pending. After a success the player's status is requested again, so that the
 * balances shown elsewhere follow.
 */
#include "shop/ShopItem.h"

#include <cstring>
#include <utility>

#include "engine/input/Touch.h"
#include "engine/text/Label.h"
#include "engine/ui/ScrollView.h"
#include "net/ApiManager.h"
#include "platform/KRDeviceInfo.h"
#include "shop/ShopServices.h"
#include "shop/ShopSupport_internal.h"
#include "story/GameManager.h"

namespace {

constexpr int kBuyButton = 1;

// Whether the store has told what the product costs. The Amazon store's details carry no price
// the game reads, so there every product counts as described.
bool isDescribed(const MasterDataManager::Product& product) {
    // Without this test an undescribed product would show its empty or unset price as if it were
    // real; setProduct writes "-" for it instead.
    return !product.storeDetail.empty() || KRDeviceInfo::getPlatform() == "3";
}

}  // namespace

ShopItem* ShopItem::create() {
    return kestro::createLayoutNode<ShopItem>();
}

ShopItem::ShopItem() {
    // m_isExchange has no initializer in the class, so this call gives it its first value.
    _clear();
}

ShopItem::~ShopItem() {
    _destroy();
}

void ShopItem::_clear() {
    m_isExchange = false;
    m_exchangeProduct = MasterDataManager::ExchangeProduct();
    m_product = MasterDataManager::Product();
}

void ShopItem::_destroy() {
    m_ticket.reset();
    m_ruby.reset();
    m_ending_ticket.reset();
    m_num.reset();
    m_price.reset();
    m_description.reset();
}

bool ShopItem::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Done before the target check, so it runs for every node passed in, including those this row
    // does not bind.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    // The icons and the description are held as plain nodes, the two texts as labels. A name
    // missing from the first list falls through to the second, and a node of the wrong type gives
    // false.
    return shop_support::bindNamed<engine::Node>(name, node,
                                                 {{"ticket", &m_ticket},
                                                  {"ruby", &m_ruby},
                                                  {"ending_ticket", &m_ending_ticket},
                                                  {"description", &m_description}}) ||
           shop_support::bindNamed<engine::Label>(name, node, {{"num", &m_num}, {"price", &m_price}});
}

// Shows the icon of the asset and hides the other two. The first pass only finds out whether the
// id has an icon at all: 9 shows the ruby and hides both tickets, while an id such as 5 returns
// before anything is changed.
void ShopItem::_showIcon(int assetId) {
    const std::pair<engine::Node*, int> icons[] = {{m_ruby.get(), shop_support::kAssetRuby},
                                                   {m_ticket.get(), shop_support::kAssetStoryTicket},
                                                   {m_ending_ticket.get(), shop_support::kAssetEndingTicket}};
    bool known = false;
    for (const auto& [icon, shownFor] : icons) {
        known = known || assetId == shownFor;
    }
    if (!known) {
        return;
    }
    for (const auto& [icon, shownFor] : icons) {
        if (icon != nullptr) {
            icon->setVisible(assetId == shownFor);
        }
    }
}

void ShopItem::setProduct(const MasterDataManager::Product& product) {
    _showIcon(product.assetId);
    const std::string price =
        isDescribed(product) ? product.currency + " " + std::to_string(product.price) : "-";
    shop_support::writeText(m_price.get(), price);
    shop_support::writeText(m_num.get(), "x" + std::to_string(product.assetCount));
    if (m_description) {
        m_description->setVisible(false);
    }
    m_product = product;
    m_isExchange = false;
}

// assetCount is the cost in points and exchangeAssetCount the amount received: 50 and 2 give
// "50pt" and "x2".
void ShopItem::setExchangeProduct(const MasterDataManager::ExchangeProduct& product) {
    _showIcon(product.exchangeAssetId);
    shop_support::writeText(m_price.get(), std::to_string(product.assetCount) + "pt");
    shop_support::writeText(m_num.get(), "x" + std::to_string(product.exchangeAssetCount));
    if (m_description) {
        m_description->setVisible(false);
    }
    m_exchangeProduct = product;
    m_isExchange = true;
}

// Walks up to the nearest enclosing scroll view and tests the touch in that view's own
// coordinates, edges included. A row outside any scroll view counts as visible.
bool ShopItem::_isOnView(engine::Touch* touch) const {
    // The scroll view clips what it draws, not where its rows take touches.
    for (const engine::Node* node = getParent(); node != nullptr; node = node->getParent()) {
        if (const auto* view = dynamic_cast<const engine::ScrollView*>(node)) {
            const engine::Vec2 local = view->convertToNodeSpace(touch->getLocation());
            const engine::Size& size = view->getViewSize();
            return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
        }
    }
    return true;
}

bool ShopItem::onTap(kestro::KRButton* button, engine::Touch* touch) {
    // A tap that comes without a touch skips the visibility test. The result is true even for
    // ignored taps.
    if (isLocked() || button->getButtonId() != kBuyButton || (touch != nullptr && !_isOnView(touch))) {
        return true;
    }
    if (m_isExchange) {
        _exchange();
    } else {
        _buy();
    }
    return true;
}

void ShopItem::_exchange() {
    ApiManager* api = ApiManager::getInstance();
    // Too few points end the tap before the row is locked, so it can be tapped again once the
    // balance has grown.
    if (api == nullptr || shop_support::points() < m_exchangeProduct.assetCount) {
        return;
    }
    setLocked(true);
    GameManager::playConfirmSE();
    engine::RefPtr<ShopItem> self(this);
    // Serves as the failure answer of the exchange and as both answers of the status request; the
    // reply itself is not read.
    auto unlock = [self](Json*) { self->setLocked(false); };
    api->requestExchangeAsset(
        m_exchangeProduct.exchangeAssetId, m_exchangeProduct.exchangeAssetCount,
        [unlock](Json*) {
            shop_support::showMessage(shop_support::message("MS_EXCHANGE_COMPLETE"));
            // The row stays locked through this second request, so another exchange from it is not
            // checked against the old point balance.
            if (ApiManager* again = ApiManager::getInstance()) {
                again->requestUserStatus(unlock, unlock);
            }
        },
        unlock);
}

void ShopItem::_buy() {
    // The lock and the overlay come before the purchase starts, because ShopServices::buy may run
    // a callback before it returns; set afterwards, they would undo what that callback did.
    setLocked(true);
    GameManager::playConfirmSE();
    engine::RefPtr<ShopItem> self(this);
    engine::RefPtr<kestro::KRNode> loading(shop_support::openLoading());
    const bool started = ShopServices::buy(
        m_product.productId,
        [self, loading](int, const char*) {
            // The overlay goes as soon as the store has answered; only the row's lock lasts until
            // the status request is answered.
            shop_support::closeLoading(loading.get());
            ApiManager* api = ApiManager::getInstance();
            if (api == nullptr) {
                self->setLocked(false);
                return;
            }
            api->requestUserStatus(
                [self](Json*) {
                    self->setLocked(false);
                    shop_support::showMessage(shop_support::message("MS_BUY_COMPLETE"));
                },
                [self](Json*) { self->setLocked(false); });
        },
        [self, loading](int, const char*) {
            shop_support::closeLoading(loading.get());
            self->setLocked(false);
        });
    // False means that neither callback will run, so the lock and the overlay have to be undone
    // here.
    if (!started) {
        // Another purchase is under way; this tap starts nothing.
        shop_support::closeLoading(loading.get());
        setLocked(false);
    }
}
