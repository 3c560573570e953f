#pragma once

#include "shop/ShopNotice.h"

// The notice that the player lacks story tickets ("game/not_enough_ticket.ccbi"), opened inside
// a story: its shop button opens the shop on the story-ticket tab, "remaining_time" counts down
// to the next free ticket (rewritten every frame), and button 3 replaces the notice by the menu
// of a reader out of tickets ("game/ticket_menu.ccbi": video, offer wall, points exchange).
class NotEnoughTicket : public ShopNotice {
public:
    static NotEnoughTicket* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void update(float dt) override;

protected:
    NotEnoughTicket();
    ~NotEnoughTicket() override;

    void _onOtherTap(int buttonId) override;

private:
    friend NotEnoughTicket* kestro::createLayoutNode<NotEnoughTicket>();

    engine::RefPtr<engine::Label> m_remaining_time;
};
