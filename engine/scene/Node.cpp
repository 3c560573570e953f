/*
 * Keeps a tree of nodes in drawing order, moves nodes on and off stage, and turns their geometry
 * into matrices for drawing. Tree edits go through insertChild() and detachChild(), which hold the
 * sorting, the parent pointer and the reference count together. Setters only store values and
 * raise flags; the matrix is rebuilt when next asked for, and visit() walks from parent to child
 * multiplying these matrices. Updates, timers and actions live in the director's scheduler and
 * action manager, keyed by the node's address, so a node's stage state has to be mirrored there as
 * a pause or a resume.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Shared by all nodes so that a reordered child sorts after every child already at its z-order.
unsigned int s_nextOrderOfArrival = 1;

// Multiplies two channels as fractions of 255, rounding down: 128 under 128 gives 16384 / 255 =
// 64, and 255 leaves the other value unchanged. The product is formed in unsigned int because it
// can exceed the range of a uint8_t.
uint8_t scaleChannel(uint8_t own, uint8_t inherited) {
    return static_cast<uint8_t>(static_cast<unsigned int>(own) * inherited / 255u);
}

Scheduler* scheduler() {
    return Director::getInstance()->getScheduler();
}
ActionManager* actionManager() {
    return Director::getInstance()->getActionManager();
}

}  // namespace

Node* Node::create() {
    return autoreleased(new (std::nothrow) Node(), &Node::init);
}

Node::Node() = default;

Node::~Node() {
    // A node is only deleted off stage (its parent holds a reference while it is a child), but it
    // may still have callbacks or listeners registered under its address.
    if (Director* director = Director::getInstanceIfExists()) {
        // This also drops the scheduler's pause mark for the address, so a later object allocated
        // there does not start out paused.
        director->getScheduler()->unscheduleAllForTarget(this);
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    for (Node* child : m_children) {
        // Others may still hold the child, which then outlives this node; clearing the pointer
        // first keeps it from referring to a deleted parent.
        child->m_parent = nullptr;
        child->release();
    }
}

bool Node::init() {
    return true;
}

void Node::addChild(Node* child) {
    addChild(child, child->m_localZOrder, child->m_tag);
}

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child->m_tag);
}

// The name is set before the child is linked, so its onEnter() can already read it.
void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    child->m_name = name;
    addChild(child, localZOrder, child->m_tag);
}

// The other overloads end here, so an override of this one sees their calls too. Entering comes
// last: by then the child has its parent, tag and place in the order, and its onEnter() may use
// them.
void Node::addChild(Node* child, int localZOrder, int tag) {
    assert(child && "addChild(nullptr)");
    assert(child != this && "a node cannot be its own child");
    assert(!child->m_parent && "the child already has a parent");
    child->retain();
    child->m_tag = tag;
    child->m_parent = this;
    // The child's own matrix may be unchanged, but its parent is new, so the next visit has to
    // report its subtree as moved.
    child->setTransformDirty();
    insertChild(child, localZOrder);
    if (m_running) {
        child->onEnter();
    }
}

// Places the child without touching its reference count or parent, which lets reorderChild() share
// it. For example, z-order 0 put into children at -1, 0, 0, 2 lands at index 3, just before the 2.
void Node::insertChild(Node* child, int localZOrder) {
    child->m_localZOrder = localZOrder;
    child->m_orderOfArrival = s_nextOrderOfArrival++;
    // Every child already present arrived earlier, so "after all of the same z-order" keeps the
    // (z-order, arrival) order.
    auto position = std::upper_bound(m_children.begin(), m_children.end(), localZOrder,
                                     [](int z, const Node* other) { return z < other->m_localZOrder; });
    m_children.insert(position, child);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : m_children) {
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    return nullptr;
}

// A null child or one belonging to another parent is ignored, so the removals by tag and by name
// can pass on a failed lookup.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->m_parent != this) {
        return;
    }
    detachChild(child, cleanup);
}

// The child exits while it is still linked, so its handlers can reach the parent. The parent
// pointer is cleared before the release because the release may delete the child.
void Node::detachChild(Node* child, bool cleanup) {
    if (child->m_running) {
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    // The exit handlers may have removed the child themselves.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        return;
    }
    m_children.erase(it);
    child->m_parent = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) {
        m_parent->removeChild(this, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The last child is looked up afresh in each round, so handlers that change the list do not
    // upset the loop. Working from the back also spares shifting the remaining children.
    while (!m_children.empty()) {
        detachChild(m_children.back(), cleanup);
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    assert(it != m_children.end() && "reorderChild() of a node that is not a child");
    if (it == m_children.end()) {
        return;
    }
    // Erasing and reinserting the pointer keeps the parent's one reference, and the child neither
    // exits nor enters. Even an unchanged z-order moves it behind its equals, since insertChild()
    // gives it a new arrival number.
    m_children.erase(it);
    insertChild(child, localZOrder);
}

void Node::setLocalZOrder(int localZOrder) {
    if (m_parent) {
        m_parent->reorderChild(this, localZOrder);
    } else {
        // Without a parent there is nothing to sort; the value is used later by addChild(child).
        m_localZOrder = localZOrder;
    }
}

// Two flags because two readers clear them separately: getNodeToParentTransform() the first,
// visit() the second. With a single flag, reading the matrix between frames would hide the change
// from the next visit.
void Node::setTransformDirty() {
    m_nodeToParentDirty = true;
    m_changedSinceVisit = true;
}

void Node::setPosition(const Vec2& position) {
    m_position = position;
    setTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    m_anchorPoint = anchorPoint;
    setTransformDirty();
}

Vec2 Node::getAnchorPointInPoints() const {
    return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height};
}

void Node::setContentSize(const Size& size) {
    m_contentSize = size;
    setTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    m_ignoreAnchorPointForPosition = ignore;
    setTransformDirty();
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

// Goes through the virtual per-axis setters, so a subclass overriding those also sees scales set
// here.
void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    m_scaleX = scaleX;
    setTransformDirty();
}

void Node::setScaleY(float scaleY) {
    m_scaleY = scaleY;
    setTransformDirty();
}

void Node::setRotation(float degrees) {
    m_rotation = degrees;
    setTransformDirty();
}

void Node::setSkewX(float degrees) {
    m_skewX = degrees;
    setTransformDirty();
}

void Node::setSkewY(float degrees) {
    m_skewY = degrees;
    setTransformDirty();
}

// Walks up the parents on each call and stops at the first that does not cascade, so nothing
// cached needs refreshing when an ancestor fades. With own opacity 128, parent 128 and a
// grandparent at 255, the result is 64.
uint8_t Node::getDisplayedOpacity() const {
    if (m_parent && m_parent->m_cascadeOpacity) {
        return scaleChannel(m_opacity, m_parent->getDisplayedOpacity());
    }
    return m_opacity;
}

Color3B Node::getDisplayedColor() const {
    if (m_parent && m_parent->m_cascadeColor) {
        Color3B inherited = m_parent->getDisplayedColor();
        return {scaleChannel(m_color.r, inherited.r), scaleChannel(m_color.g, inherited.g),
                scaleChannel(m_color.b, inherited.b)};
    }
    return m_color;
}

void Node::setUserObject(Ref* object) {
    m_userObject.reset(object);
}

void Node::onEnter() {
    // Set before the children enter, so that a child added by one of their handlers enters at once
    // through addChild().
    m_running = true;
    // A copy: enter handlers may add or remove siblings. Children added meanwhile entered on
    // their own when they were added.
    const std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    // The copy holds references, so a sibling removed by a handler stays alive until the loop
    // ends; the parent check then skips it.
    for (const RefPtr<Node>& child : children) {
        if (child->m_parent == this && !child->m_running) {
            child->onEnter();
        }
    }
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

void Node::onExit() {
    // Mirrors onEnter(): the node is paused and marked off stage before its children exit, so a
    // child added by an exit handler does not enter.
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
    m_running = false;
    const std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (const RefPtr<Node>& child : children) {
        if (child->m_parent == this && child->m_running) {
            child->onExit();
        }
    }
}

void Node::cleanup() {
    // Works on a node that stays in its tree as well as on one being removed, since it detaches
    // nothing.
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<Node*> children = m_children;
    for (Node* child : children) {
        child->cleanup();
    }
}

void Node::scheduleUpdateWithPriority(int priority) {
    scheduler()->scheduleUpdate(this, priority);
}

void Node::unscheduleUpdate() {
    scheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    // With a delay of zero the first call comes after one full interval. A node off stage
    // registers as paused and waits for onEnter(). Using a key again replaces the node's earlier
    // callback under that key.
    scheduler()->schedule(std::move(callback), this, interval, key, Scheduler::kRepeatForever, 0.0f,
                          !m_running);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    scheduler()->schedule(std::move(callback), this, 0.0f, key, 1, delay, !m_running);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    // Has to be read first, because unscheduleAllForTarget() erases the pause mark.
    bool paused = scheduler()->isTargetPaused(this);
    scheduler()->unscheduleAllForTarget(this);
    // Off stage the node stays paused, so that callbacks scheduled later wait for onEnter().
    if (paused) {
        scheduler()->pauseTarget(this);
    }
}

Action* Node::runAction(Action* action) {
    assert(action && "runAction(nullptr)");
    actionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() {
    actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // The node is not passed along, so nothing here checks that the action runs on this node.
    actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return actionManager()->getNumberOfRunningActionsInTarget(this);
}

// The factors apply to a point from right to left: move the anchor to the origin, scale, skew,
// rotate, then translate. For size 100 x 50, anchor (0.5, 0.5), scale 2 and position (200, 100),
// the corner (0, 0) goes to (-50, -25), then (-100, -50), then (100, 50).
const Mat4& Node::getNodeToParentTransform() const {
    if (!m_nodeToParentDirty) {
        return m_nodeToParent;
    }
    Vec2 anchor = getAnchorPointInPoints();
    Vec2 translation = m_position;
    if (m_ignoreAnchorPointForPosition) {
        // Adding the anchor back cancels the final shift at scale 1 without rotation or skew, so
        // the bottom-left corner lands on the position while the pivot stays at the anchor.
        translation += anchor;
    }
    Mat4 transform = Mat4::createTranslation(translation.x, translation.y);
    if (m_rotation != 0.0f) {
        // Clockwise on screen is a negative turn in the y-up plane.
        transform = transform * Mat4::createRotationZ(-degreesToRadians(m_rotation));
    }
    if (m_skewX != 0.0f || m_skewY != 0.0f) {
        Mat4 skew;
        // The tangent is the sideways shift per unit of height: at 45 degrees a point 10 units up
        // moves by 10.
        skew.at(0, 1) = std::tan(degreesToRadians(m_skewX));
        skew.at(1, 0) = std::tan(degreesToRadians(m_skewY));
        transform = transform * skew;
    }
    if (m_scaleX != 1.0f || m_scaleY != 1.0f) {
        transform = transform * Mat4::createScale(m_scaleX, m_scaleY);
    }
    if (anchor != Vec2::ZERO) {
        transform = transform * Mat4::createTranslation(-anchor.x, -anchor.y);
    }
    m_nodeToParent = transform;
    m_nodeToParentDirty = false;
    return m_nodeToParent;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 transform = getNodeToParentTransform();
    for (const Node* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        // Each ancestor is multiplied on the left, nearest first, which gives the same product
        // that visit() builds from the root down.
        transform = ancestor->getNodeToParentTransform() * transform;
    }
    return transform;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    // Needs an invertible transform; a zero scale on this node or an ancestor flattens the plane
    // and leaves no inverse.
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

// All four corners are needed because rotation or skew can make any of them the extreme one. A 100
// x 50 node at the origin with anchor (0, 0), turned by 90 degrees, yields a box at (0, -100) of
// size 50 x 100. Children do not widen the box.
Rect Node::getBoundingBox() const {
    const Mat4& transform = getNodeToParentTransform();
    Vec2 corners[] = {transform.transformPoint({0.0f, 0.0f}),
                      transform.transformPoint({m_contentSize.width, 0.0f}),
                      transform.transformPoint({0.0f, m_contentSize.height}),
                      transform.transformPoint({m_contentSize.width, m_contentSize.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void Node::visit(Renderer& renderer, const Mat4& parentTransform, bool parentDirty) {
    bool dirty = parentDirty || m_changedSinceVisit;
    if (!m_visible) {
        // Remember the change for the visit that shows the node again.
        m_changedSinceVisit = dirty;
        return;
    }
    // Cleared before drawing, so a change made while the children are visited or the node is drawn
    // counts for the next visit.
    m_changedSinceVisit = false;
    Mat4 transform = parentTransform * getNodeToParentTransform();
    size_t index = 0;
    // The sorting puts negative z-orders first, so this loop stops at the first child that belongs
    // in front, and the second loop continues from the same index.
    for (; index < m_children.size() && m_children[index]->m_localZOrder < 0; ++index) {
        m_children[index]->visit(renderer, transform, dirty);
    }
    draw(renderer, transform);
    for (; index < m_children.size(); ++index) {
        m_children[index]->visit(renderer, transform, dirty);
    }
}

void Node::draw(Renderer&, const Mat4&) {}

}  // namespace engine
