/*
 * Moves a container node inside a clipped rectangle in answer to drags, wheel steps and calls; the
 * container's position is itself the scroll offset. A drag sets that position directly and leaves
 * its last speed in m_velocity. Releasing the finger schedules update, which glides and springs
 * back until it unschedules itself. Wheel steps, direct offsets and animated moves first call
 * stopMoving, so that two movements do not compete for the position. Views join g_views on
 * entering the stage and leave it on exit, and dispatchWheel searches that list.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/actions/MoveTo.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Views on stage, in the order they entered: later ones lie above earlier ones.
std::vector<ScrollView*> g_views;

// Marks this class's own move on the container, so that stopMoving and isMoving find it among
// other actions.
constexpr int kMoveActionTag = 0x5C0;
// Movement before a touch counts as a drag, so that a tap on a button inside still taps.
constexpr float kDragThreshold = 7.0f;
// The glide keeps this fraction of its speed after one second.
constexpr float kGlideKeptPerSecond = 0.01f;
// In design units per second. The decay only approaches zero, so the glide needs a speed at which
// it counts as over.
constexpr float kGlideStopSpeed = 10.0f;
// Springing back covers this fraction of the remaining distance per second (exponentially).
constexpr float kSpringRate = 12.0f;
constexpr float kWheelStep = 40.0f;

}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    ScrollView* view = autoreleased(new (std::nothrow) ScrollView(), &ScrollView::init);
    if (view) {
        view->setViewSize(viewSize);
        if (container) {
            view->setContainer(container);
        }
    }
    return view;
}

bool ScrollView::init() {
    if (!Layer::init()) {
        return false;
    }
    m_clipper = ClippingRectangleNode::create(Rect(Vec2::ZERO, getContentSize()));
    if (!m_clipper) {
        return false;
    }
    addChild(m_clipper);
    // Needs m_clipper, which becomes the container's parent. If no node could be made,
    // setContainer returns early, m_container stays null and init fails.
    setContainer(Node::create());
    return m_container != nullptr;
}

ScrollView::~ScrollView() {
    // The list holds plain pointers, so a destroyed view must not stay in it. Erasing one that
    // onExit already removed does nothing.
    std::erase(g_views, this);
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == m_container) {
        return;
    }
    // Must run while m_container is still the old node, because the tagged move runs on that one.
    stopMoving();
    if (m_container) {
        m_clipper->removeChild(m_container);
    }
    m_container = container;
    if (container->getParent()) {
        container->removeFromParentAndCleanup(false);
    }
    // Together with the zero anchor this makes the position mean the bottom-left corner, which the
    // offset limits count on.
    container->setIgnoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);
    container->setPosition(Vec2::ZERO);
    m_clipper->addChild(container);
}

void ScrollView::setViewSize(const Size& size) {
    setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    Layer::setContentSize(size);
    // Null until init has made the clipper; init then takes over whatever size was set before.
    if (m_clipper) {
        m_clipper->setClippingRegion(Rect(Vec2::ZERO, size));
    }
}

void ScrollView::setClippingToBounds(bool clipping) {
    m_clipper->setClippingEnabled(clipping);
}

bool ScrollView::isClippingToBounds() const {
    return m_clipper->isClippingEnabled();
}

Vec2 ScrollView::getContentOffset() const {
    return m_container->getPosition();
}

Vec2 ScrollView::maxContainerOffset() const {
    return Vec2::ZERO;
}

// A view 200 wide over content 500 wide gives -300 at scale 1 and -800 at scale 2. Content 100
// wide gives +100, which lies above the maximum of 0.
Vec2 ScrollView::minContainerOffset() const {
    const Size& view = getViewSize();
    const Size& content = m_container->getContentSize();
    return Vec2(view.width - content.width * m_container->getScaleX(),
                view.height - content.height * m_container->getScaleY());
}

Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    // std::clamp is undefined when its lower bound exceeds the upper one, so the lower bound is
    // cut down first: 100 and 0 become 0 and 0.
    Vec2 low = minContainerOffset();
    Vec2 high = maxContainerOffset();
    // A container smaller than the view has its range collapsed onto the largest offset.
    return Vec2(std::clamp(offset.x, std::min(low.x, high.x), high.x),
                std::clamp(offset.y, std::min(low.y, high.y), high.y));
}

Vec2 ScrollView::restrict(const Vec2& delta) const {
    switch (m_direction) {
        case Direction::Horizontal:
            return Vec2(delta.x, 0);
        case Direction::Vertical:
            return Vec2(0, delta.y);
        default:
            return delta;
    }
}

// Leaves the container where it is, even out past an end. The null check serves the first
// setContainer call, made before there is a container.
void ScrollView::stopMoving() {
    m_gliding = false;
    m_velocity = Vec2::ZERO;
    if (m_container) {
        m_container->stopActionByTag(kMoveActionTag);
    }
    unscheduleUpdate();
}

bool ScrollView::isMoving() const {
    return m_gliding || (m_container && m_container->getActionByTag(kMoveActionTag) != nullptr);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    stopMoving();
    // With bouncing on, an offset past the ends is kept as given, and it stays there until a later
    // glide, wheel step or move, since no update is scheduled here.
    m_container->setPosition(m_bounceable ? offset : clampOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration) {
    stopMoving();
    Action* move = MoveTo::create(duration, m_bounceable ? offset : clampOffset(offset));
    move->setTag(kMoveActionTag);
    m_container->runAction(move);
}

bool ScrollView::containsWorldPoint(const Vec2& point) const {
    Vec2 local = convertToNodeSpace(point);
    const Size& size = getViewSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

void ScrollView::onEnter() {
    Layer::onEnter();
    g_views.push_back(this);
    if (!m_touchListener.isAttached()) {
        m_touchListener.attach(this, EventListenerTouchOneByOne::create(
                                         this, &ScrollView::onTouchBegan, &ScrollView::onTouchMoved,
                                         &ScrollView::onTouchEnded, &ScrollView::onTouchCancelled));
    }
}

void ScrollView::onExit() {
    std::erase(g_views, this);
    m_touchListener.detach();
    // A drag cut short by leaving the stage would otherwise keep the id set, and onTouchBegan
    // refuses new touches until it is -1 again.
    m_touchId = -1;
    m_dragging = false;
    Layer::onExit();
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    // Only one finger is followed at a time; while m_touchId is set, further touches are turned
    // down.
    if (!m_touchEnabled || m_touchId != -1 || !containsWorldPoint(touch->getLocation())) {
        return false;
    }
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    // Catches a running glide or animated move under the finger.
    stopMoving();
    m_touchId = touch->getId();
    m_dragging = true;
    m_touchMoved = false;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (touch->getId() != m_touchId) {
        return;
    }
    Vec2 delta =
        restrict(convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation()));
    if (!m_touchMoved) {
        // Only travel along the allowed directions counts: in a vertical view, 30 units sideways
        // and 5 up measure 5 and stay below the threshold, while (5, 5) in a view that scrolls
        // both ways measures about 7.07 and starts the drag.
        Vec2 travelled = restrict(convertToNodeSpace(touch->getLocation()) -
                                  convertToNodeSpace(touch->getStartLocation()));
        if (travelled.length() < kDragThreshold) {
            return;
        }
        m_touchMoved = true;
        delta = travelled;  // the first drag step catches up with the finger
    }
    Vec2 offset = getContentOffset();
    Vec2 target = offset + delta;
    if (m_bounceable) {
        // Past an end the container follows the finger at half speed.
        Vec2 inside = clampOffset(target);
        // The whole overshoot is halved at each event, including what earlier events left: from
        // offset 0, two steps of 10 past the end give 5 and then 7.5.
        target = inside + (target - inside) * 0.5f;
    } else {
        target = clampOffset(target);
    }
    m_container->setPosition(target);
    float interval = Director::getInstance()->getAnimationInterval();
    // Takes the distance really moved, after clamping, as one frame's worth: 5 units at 60 frames
    // per second give 300 per second, and a drag held at an end gives 0.
    m_velocity = interval > 0.0f ? (target - offset) * (1.0f / interval) : Vec2::ZERO;
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (touch->getId() != m_touchId) {
        return;
    }
    m_touchId = -1;
    m_dragging = false;
    if (!m_touchMoved) {
        m_velocity = Vec2::ZERO;
    }
    // Started even without speed, because stopMoving may have caught the container out past an end
    // and update is what brings it back. If it lies inside, the first update ends the glide.
    m_gliding = true;
    scheduleUpdate();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    // Cleared first, so that the glide started by onTouchEnded only springs back and does not
    // coast.
    m_velocity = Vec2::ZERO;
    onTouchEnded(touch, event);
}

void ScrollView::update(float dt) {
    if (!m_gliding) {
        unscheduleUpdate();
        return;
    }
    Vec2 offset = getContentOffset() + m_velocity * dt;
    // The power makes the decay independent of the frame rate: at 60 frames per second each frame
    // keeps about 0.926 of the speed, and 300 units per second fall below the stop speed after
    // roughly 0.74 seconds.
    m_velocity = m_velocity * std::pow(kGlideKeptPerSecond, dt);
    Vec2 inside = clampOffset(offset);
    if (!m_bounceable) {
        // Only the axis that met its end loses its speed, so a diagonal glide runs on along the
        // other.
        if (inside.x != offset.x) {
            m_velocity.x = 0;
        }
        if (inside.y != offset.y) {
            m_velocity.y = 0;
        }
        offset = inside;
    } else if (inside != offset) {
        // Out past an end: the speed dies and the container springs back.
        m_velocity = m_velocity * 0.5f;
        // At 60 frames per second this covers a fifth of the overshoot, 10 becoming 8. The cap
        // keeps a long frame, from a twelfth of a second up, from shooting past the end.
        offset = offset + (inside - offset) * std::min(1.0f, kSpringRate * dt);
        // The approach never quite arrives by itself, and the stop test below needs the container
        // inside its limits.
        if ((inside - offset).length() < 0.5f) {
            offset = inside;
        }
    }
    m_container->setPosition(offset);
    if (m_velocity.length() < kGlideStopSpeed && clampOffset(offset) == offset) {
        m_gliding = false;
        m_velocity = Vec2::ZERO;
        unscheduleUpdate();
    }
}

bool ScrollView::dispatchWheel(const Vec2& location, float lines) {
    // Walks from the front view to the back. The first match takes the wheel even if it is already
    // at its end.
    for (auto it = g_views.rbegin(); it != g_views.rend(); ++it) {
        ScrollView* view = *it;
        if (!view->m_touchEnabled || !view->containsWorldPoint(location)) {
            continue;
        }
        view->scrollByWheel(lines);
        return true;
    }
    return false;
}

void ScrollView::scrollByWheel(float lines) {
    Vec2 step =
        m_direction == Direction::Horizontal ? Vec2(-lines * kWheelStep, 0) : Vec2(0, -lines * kWheelStep);
    stopMoving();
    // Clamped even with bouncing on, as no glide follows to spring back. Three lines up in a
    // vertical view move the offset from 0 to -120, if the content is long enough.
    m_container->setPosition(clampOffset(getContentOffset() + restrict(step)));
}

}  // namespace engine
