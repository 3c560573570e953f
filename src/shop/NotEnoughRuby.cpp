/*
 * Builds the shared shop notice with the ruby tab as its target.
 */
#include "shop/NotEnoughRuby.h"

#include "shop/ShopContent.h"

NotEnoughRuby* NotEnoughRuby::create() {
    return kestro::createLayoutNode<NotEnoughRuby>();
}

NotEnoughRuby::NotEnoughRuby() : ShopNotice(ShopContent::kTabRuby) {}
