#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "shop/ShopSupport_internal.h"

namespace engine {
class Label;
}

// The exchange of points for tickets ("game/exchange.ccbi"): the player's story tickets, ending
// tickets and points ("story_ticket_label", "ending_ticket_label", "point_label") and what one
// ticket costs ("story_ticket_desc...", "ending_ticket_desc...": message keys whose one "%d"
// becomes the constant "TICKET_EXCHANGE_POINT" or "ENDING_TICKET_EXCHANGE_POINT"). Members
// whose names begin with "label" or "title" are translated labels. It does not close on a touch
// outside and opens and closes without animation.
//
// Buttons: 1 exchanges points for one story ticket, 2 for one ending ticket (each grey while the
// points do not reach its price, active again once they do); 3 closes, and once closed the story
// player is asked to look at its page again (GameManager::setRestartDisplay); 4 opens the shop;
// 5 buys ending tickets through the store with the button's "sku"; 6 opens PointGetSelect to
// earn points (a video or the offer wall). The balances are redrawn after each exchange,
// purchase, visit to the shop and to PointGetSelect. Main thread only.
class ExchangeMenu : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static ExchangeMenu* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;

protected:
    ExchangeMenu();
    ~ExchangeMenu() override;

private:
    friend ExchangeMenu* kestro::createLayoutNode<ExchangeMenu>();

    void _clear();
    void _destroy();
    void _drawPoint();
    void _exchange(int assetId, const char* doneMessage);
    void _buy(const std::string& sku);
    void _refreshThenUnlock();

    engine::RefPtr<engine::Label> m_story_ticket_label;
    engine::RefPtr<engine::Label> m_ending_ticket_label;
    engine::RefPtr<engine::Label> m_point_label;
    shop_support::ButtonList m_buttons;
};
