/*
 * Gives a layer the director's design size and touch handlers that do nothing, so a subclass
 * overrides just the ones it needs.
 */
#include "engine/scene/Layer.h"

#include <new>

#include "engine/scene/Director.h"

namespace engine {

Layer* Layer::create() {
    return autoreleased(new (std::nothrow) Layer(), &Layer::init);
}

bool Layer::init() {
    if (!Node::init()) {
        return false;
    }
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Read once here, so a later setDesignResolutionSize() does not resize layers that already
    // exist.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

bool Layer::onTouchBegan(Touch*, Event*) {
    return false;
}
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}

}  // namespace engine
