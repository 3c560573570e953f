#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "shop/ShopSupport_internal.h"

namespace engine {
class Label;
}

// The menu of a reader out of story tickets ("game/ticket_menu.ccbi"), inside a story: the
// player's points, story tickets and ending tickets ("point_label", "story_ticket_label",
// "ending_ticket_label"), redrawn once the offer wall's point sync has finished and after each
// reward. It does not close on a touch outside and opens and closes without animation.
//
// Buttons: 1 watch a video for points, 2 the offer wall, 3 stop reading (leaves the story),
// 4 the shop, 5 the points exchange (replaces this menu). While the menu is locked, buttons 1,
// 2, 3 and 5 are grey; button 4 keeps its look. A watched video is reported to the server until
// the server has taken it (a failed report is sent again a second later), so no reward is lost.
// Main thread only.
class TicketMenu : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    // Seconds between two reports of a watched video that the server did not take.
    static constexpr float kVideoRetryDelay = 1.0f;

    static TicketMenu* create();

    // Besides the lock, greys buttons 1, 2, 3 and 5 while locked.
    void setLocked(bool locked) override;

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void update(float dt) override;

protected:
    TicketMenu();
    ~TicketMenu() override;

private:
    friend TicketMenu* kestro::createLayoutNode<TicketMenu>();

    void _clear();
    void _destroy();
    void _showTicketNum();
    void _playVideo();
    void _showOfferWall();
    void _requestVideoComplete();

    engine::RefPtr<engine::Label> m_point_label;
    engine::RefPtr<engine::Label> m_story_ticket_label;
    engine::RefPtr<engine::Label> m_ending_ticket_label;
    shop_support::ButtonList m_buttons;
};
