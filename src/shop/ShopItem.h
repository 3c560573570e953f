#pragma once

#include "data/MasterDataManager.h"
#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

// One row of the shop list ("shop_item.ccbi"): a product bought through the store, or an
// exchange of points for goods. Members: the icons "ticket", "ruby" and "ending_ticket", the
// labels "num" (how many the row gives) and "price", and "description" (hidden). Its button with id 1 buys or
// exchanges; the row locks until the chain of requests it started has answered.
//
// A product row hands the purchase to ShopServices::buy, shows the busy overlay meanwhile,
// refreshes the player's status when the purchase succeeded and then says so
// ("MS_BUY_COMPLETE"). One purchase runs at a time: a tap on a row while another row's purchase
// is under way starts nothing. A product the store has not described (no usable price; the
// Amazon build's store describes none) shows "-" for its price; the purchase flow refuses it
// with its own message and charges nothing.
//
// An exchange row sends the exchange when the player holds at least the points it costs
// (fewer: the tap does nothing), says "MS_EXCHANGE_COMPLETE" and refreshes the status. Failed
// requests have shown their message already; the row only unlocks.
//
// A tap on a row that lies outside the visible part of its scroll view is ignored. Main thread
// only.
class ShopItem : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static ShopItem* create();

    // Fills the row with a product: its asset's icon ("ruby" for rubies, "ticket" for story
    // tickets, "ending_ticket" for ending tickets, the others hidden; all left alone for other
    // assets), "x<count>" and "<currency> <price>" ("-" while the store has not described it).
    void setProduct(const MasterDataManager::Product& product);
    // Fills the row with an exchange: the icon of what it gives, "x<count>" and "<points>pt".
    void setExchangeProduct(const MasterDataManager::ExchangeProduct& product);

    bool isExchange() const { return m_isExchange; }
    const MasterDataManager::Product& getProduct() const { return m_product; }
    const MasterDataManager::ExchangeProduct& getExchangeProduct() const { return m_exchangeProduct; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;

protected:
    ShopItem();
    ~ShopItem() override;

private:
    friend ShopItem* kestro::createLayoutNode<ShopItem>();

    void _clear();
    void _destroy();
    void _showIcon(int assetId);
    bool _isOnView(engine::Touch* touch) const;
    void _exchange();
    void _buy();

    engine::RefPtr<engine::Node> m_ticket;
    engine::RefPtr<engine::Node> m_ruby;
    engine::RefPtr<engine::Node> m_ending_ticket;
    engine::RefPtr<engine::Label> m_num;
    engine::RefPtr<engine::Label> m_price;
    engine::RefPtr<engine::Node> m_description;
    bool m_isExchange;
    MasterDataManager::ExchangeProduct m_exchangeProduct;
    MasterDataManager::Product m_product;
};
