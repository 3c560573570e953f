#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class Event;
class Touch;

// A node that covers the design area (content size = the director's window size, positioned by
// its bottom-left corner) and offers the eight touch handlers that a layer subclass binds to its
// own listeners. A layer registers no listener by itself: subclasses create an
// EventListenerTouchOneByOne / EventListenerTouchAllAtOnce and point its callbacks at these.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    // Single touch. onTouchBegan returns whether the layer claims the touch; the default claims
    // nothing and the other defaults do nothing.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // All touches of an event at once; the defaults do nothing.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

protected:
    Layer() = default;
};

}  // namespace engine
