#pragma once

#include "shop/ShopNotice.h"

// The notice that the player lacks rubies ("game/not_enough_ruby.ccbi"); its shop button opens
// the shop on the ruby tab. Opened by the ruby confirmation and the question panel.
class NotEnoughRuby : public ShopNotice {
public:
    static NotEnoughRuby* create();

protected:
    NotEnoughRuby();

private:
    friend NotEnoughRuby* kestro::createLayoutNode<NotEnoughRuby>();
};
