// The screens of src/shop: the shop dialog with its list and rows, and the dialogs through which
// the player spends and replenishes story tickets, ending tickets, rubies and points (the
// purchase flow itself is KRPurchaseManager's). They build on src/framework (layout classes,
// buttons, dialogs and popups), src/data (products, exchange items, messages and constants; the
// player's balances), src/net (ApiManager's requests: the server decides every balance) and
// src/story (GameManager: sounds, the current page, the story flags). The purchase flow, the
// offer wall and video ads are reached through ShopServices only.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "shop/ShopSupport_internal.h"

namespace engine {
class ControlSlider;
class Label;
class ScrollView;
}  // namespace engine
class ShopContent;

// The shop dialog ("shop.ccbi"): three tabs (rubies and story tickets for money, exchanges of
// points), the player's story tickets, rubies and points ("story_label", "ruby_label",
// "point_label", redrawn every 0.3 seconds), the list ("shop_content", a scroll view whose
// container is the ShopContent) with a scroll bar ("slider", 0 at the top of the list, 1 at the
// end), and the offer wall. Members whose names begin with "label" are switched to the game
// font. Buttons: 1 close, 3 rubies, 2 story tickets, 4 exchanges (the shown tab's button is
// inactive and shows its child with tag 0, the others their child with tag 1), 8 offer wall,
// 9 earn points (PointGetSelect: a video or the offer wall).
//
// Until the store has described the products (MasterDataManager::isProductsReady) the list stays
// empty behind the busy overlay, at most kProductWaitSeconds; the first list is then built on
// `s_defaultShopType`. Without a
// connected offer wall its button says "MS_TAPJOY_FAILED". Opened with
// KRUIManager::beginDialog("shop.ccbi", ...); it closes itself. Main thread only.
class ShopUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    // The tab a new shop opens on; set by the screens that send the player to the shop, never
    // reset by the shop.
    static int s_defaultShopType;
    // How long the shop waits for the store's product details before it shows its list anyway.
    static constexpr float kProductWaitSeconds = 10.0f;

    static ShopUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;
    void update(float dt) override;
    // The scroll bar moved (only the value-changed event counts): the list follows it.
    void valueChanged(engine::Ref* sender, int event);

    // The tab shown, -1 before the first list.
    int getShownTab() const { return m_shownTab; }
    ShopContent* getContent() const;
    engine::ScrollView* getScrollView() const { return m_shop_content.get(); }
    engine::ControlSlider* getSlider() const { return m_slider.get(); }
    // 0 idle, 1 asked for, 2 open.
    int getOfferWallState() const { return m_offerWallState; }

protected:
    ShopUI();
    ~ShopUI() override;

private:
    friend ShopUI* kestro::createLayoutNode<ShopUI>();

    void _clear();
    void _destroy();
    void _switchState(int tab);
    void _updateLabels();
    float _getScrollValue() const;
    // Moves the scroll bar without moving the list (the bar follows the list).
    void _setSliderValue(float value);
    void _scrollTo(float value);

    engine::RefPtr<engine::Label> m_story_label;
    engine::RefPtr<engine::Label> m_ruby_label;
    engine::RefPtr<engine::Label> m_point_label;
    engine::RefPtr<engine::ScrollView> m_shop_content;
    engine::RefPtr<engine::ControlSlider> m_slider;
    shop_support::ButtonList m_buttons;
    float m_scrollValue;
    engine::RefPtr<kestro::KRNode> m_loadingDialog;
    bool m_productsShown;
    int m_requestedTab;
    bool m_tabChangePending;
    int m_offerWallState;
    shop_support::RefreshTimer m_labelCountdown;
    bool m_movingSlider;
    int m_shownTab;
    // Seconds since the shop started waiting for the products.
    float m_productWait;
};
