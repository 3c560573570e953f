#pragma once

#include <functional>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "shop/ShopSupport_internal.h"

namespace engine {
class Label;
}

// The confirmation before a ticket is spent ("game/consume_ticket.ccbi"): a story ticket on the
// current page (category 1) or an ending ticket on an ending (category 2). It shows the
// player's story and ending tickets ("story_ticket_label", "ending_ticket_label") and the
// question ("title"); members whose names begin with "title" are translated labels. A touch
// outside does not close it; an interstitial is asked for when it opens.
//
// Buttons: 1 spends (active only while the player holds a ticket of the category), 2 cancels,
// 3 opens the shop and redraws the balances when it closes. A spend sends the request, refreshes
// the status when it succeeded and then closes; the consumed callback runs when the dialog has
// closed, whether or not the server took the ticket, so the caller re-reads what it needs.
// Cancelling runs the cancelled callback once closed. Main thread only.
class ConsumeTicket : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr int kCategoryStoryTicket = 1;
    static constexpr int kCategoryEndingTicket = 2;

    static ConsumeTicket* create();

    // Sets the category (other values count as a story ticket), the question of the title
    // ("MS_CONSUME_STORYTICKET" or "MS_CONSUME_ENDINGTICKET"), both callbacks and the buttons.
    void setAssetCategory(int category, std::function<void()> consumed, std::function<void()> cancelled);
    // The story whose ending ticket is spent (category 2).
    void setParam(int storyId);
    int getAssetCategory() const { return m_assetCategory; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;

protected:
    ConsumeTicket();
    ~ConsumeTicket() override;

private:
    friend ConsumeTicket* kestro::createLayoutNode<ConsumeTicket>();

    void _clear();
    void _destroy();
    void _updateLabels();
    void _updateButtons();
    void _spend();

    engine::RefPtr<engine::Label> m_title;
    engine::RefPtr<engine::Label> m_story_ticket_label;
    engine::RefPtr<engine::Label> m_ending_ticket_label;
    shop_support::ButtonList m_buttons;
    int m_assetCategory;
    int m_storyId;
    std::function<void()> m_consumedCallback;
    std::function<void()> m_cancelledCallback;
};
