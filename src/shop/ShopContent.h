#pragma once

#include "framework/KRNode.h"

// The scrolling list of the shop: the container of the shop dialog's scroll view (the root of
// "shop_content.ccbi"). It holds one ShopItem row per product of the shown tab, or per exchange.
// Main thread only.
class ShopContent : public kestro::KRNode {
public:
    // The shop's tabs.
    using SHOP_TYPE = int;
    static constexpr SHOP_TYPE kTabRuby = 0;
    static constexpr SHOP_TYPE kTabTicket = 1;
    static constexpr SHOP_TYPE kTabExchange = 2;

    static constexpr float kWidth = 480.0f;
    static constexpr float kRowHeight = 120.0f;
    static constexpr float kMinHeight = 380.0f;

    static ShopContent* create();

    // Rebuilds the list for the tab: rubies (products of asset 9), story tickets (products of
    // asset 1) or every exchange item, in the master data's order. The list is 120 points per
    // product (all products, not only those shown) or exchange item plus 130, at least 380,
    // and 480 wide; its rows stand from the top down, 120 apart, centred at x 240. Rows whose
    // layout "shop_item.ccbi" builds no ShopItem are left out (one line on standard error).
    // Other tabs give an empty list.
    void switchState(SHOP_TYPE tab);

protected:
    ShopContent() = default;

private:
    friend ShopContent* kestro::createLayoutNode<ShopContent>();
};
