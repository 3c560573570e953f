#pragma once

#include <vector>

#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Layer.h"

namespace engine {

class ClippingRectangleNode;
class Event;
class EventListenerTouchOneByOne;
class Touch;

// A view of a larger container that the player drags. The scroll view's content size is its
// view size; the container (a child, by default an empty node) is moved inside it, and its
// position is the content offset. The container's own content size (times its scale) is what
// can be scrolled: offsets run from the smallest container offset (view size minus scaled
// container size, the far end) to the largest, (0, 0), where the container's bottom-left corner
// meets the view's.
//
// While on stage the view claims single touches that begin inside it (it and its ancestors
// visible) without swallowing them, so that buttons above it that let a touch through leave it
// to the view. Dragging moves the container along the allowed directions; past the ends it
// follows at half speed when bouncing is on and stops at the end otherwise. On release the
// container glides on with the last drag speed, slowing down, and springs back inside the
// ends. The mouse wheel of the windowed shell scrolls the front-most view under the pointer
// (dispatchWheel). The container is drawn clipped to the view rectangle unless clipping is
// switched off. Main thread only.
class ScrollView : public Layer {
public:
    enum class Direction { Horizontal = 0, Vertical = 1, Both = 2 };

    // Autoreleased; `container` nullptr gives an empty node.
    static ScrollView* create(const Size& viewSize = Size(200, 200), Node* container = nullptr);
    bool init() override;

    // The node that scrolls; replacing it drops the old one and resets the offset to (0, 0).
    void setContainer(Node* container);
    Node* getContainer() const { return m_container; }
    // The visible rectangle's size (also the scroll view's content size).
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    // Moves the container. Without bouncing the offset is clamped into the container offsets.
    // Animated moves take kAnimationDuration seconds (or `duration`) and stop any glide.
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, float duration);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // True while a finger drags the container.
    bool isDragging() const { return m_dragging; }
    // True while the container glides or springs back after a drag, or an animated move runs.
    bool isMoving() const;

    void setDirection(Direction direction) { m_direction = direction; }
    Direction getDirection() const { return m_direction; }
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    bool isBounceable() const { return m_bounceable; }
    void setClippingToBounds(bool clipping);
    bool isClippingToBounds() const;
    void setTouchEnabled(bool enabled) { m_touchEnabled = enabled; }
    bool isTouchEnabled() const { return m_touchEnabled; }

    // Scrolls by `lines` wheel steps (positive: towards the start of the content) the front-most
    // view on stage under `location` (design coordinates). Returns whether a view took it.
    static bool dispatchWheel(const Vec2& location, float lines);
    // Scrolls this view by `lines` wheel steps, as the wheel over it does.
    void scrollByWheel(float lines);

    static constexpr float kAnimationDuration = 0.15f;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

protected:
    ScrollView() = default;
    ~ScrollView() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    bool containsWorldPoint(const Vec2& point) const;
    Vec2 clampOffset(const Vec2& offset) const;
    Vec2 restrict(const Vec2& delta) const;
    void stopMoving();

    ClippingRectangleNode* m_clipper = nullptr;  // child; holds the container
    Node* m_container = nullptr;
    Direction m_direction = Direction::Both;
    bool m_bounceable = true;
    bool m_touchEnabled = true;
    NodeTouchListener m_touchListener;  // while on stage
    int m_touchId = -1;
    bool m_dragging = false;
    bool m_touchMoved = false;
    Vec2 m_velocity;  // design units per second of the glide
    bool m_gliding = false;
    float m_lastMoveDelta = 0.0f;
};

}  // namespace engine
