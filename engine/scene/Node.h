// engine/scene: the scene graph (nodes, layers, scenes, the camera), the per-frame scheduler and
// the director that runs frames. Depends on engine/base, engine/math, engine/actions (running
// actions) and engine/input (touch dispatch). Drawing is left to engine/render: nodes only call
// the Renderer they are given in visit()/draw().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

class Action;
class Renderer;  // defined by engine/render/Renderer.h
class Touch;

// An element of the scene graph. A node owns its children (one reference each) and keeps them in
// drawing order: by local z-order, and within one z-order by order of arrival (the order in which
// they were added or last reordered). Position, scale, rotation and skew place the node in its
// parent; the anchor point (a fraction of the content size) is the point that the position
// designates and about which the node scales and rotates.
//
// A node is "on stage" (running) between onEnter() and onExit(): that is when its scheduled
// updates, actions and touch listeners are live. Adding a child to a running node makes the child
// enter; removing it makes it exit.
//
// Opacity and colour cascade: a node's displayed opacity is its own opacity multiplied by the
// displayed opacity of its parent (each as a fraction of 255) when that parent cascades; likewise
// per channel for the colour. Cascading is on by default, so fading a dialog fades its contents.
//
// Main thread only. Nodes are created with create() (autoreleased) and owned by their parent.
class Node : public Ref {
public:
    // The tag of a node that was given none.
    static constexpr int INVALID_TAG = -1;

    // A new autoreleased node, or nullptr when memory is short.
    static Node* create();
    // Initialisation after construction; subclasses extend it and return false on failure.
    virtual bool init();

    // --- The tree ---------------------------------------------------------------------------
    // Adding a node that already has a parent, or a node to itself, is a programmer mistake.
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    // First child in drawing order with the tag / name; nullptr when there is none.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // The children in drawing order. The reference is valid until the children change.
    const std::vector<Node*>& getChildren() const { return m_children; }
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }

    // Removing with cleanup also stops the child's actions and scheduled callbacks (recursively);
    // without cleanup they are kept for when it is added again. The child exits first when the
    // parent is running, then loses the parent's reference (which may delete it).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Moves the child to z-order `localZOrder`, as the last arrival of that z-order.
    virtual void reorderChild(Node* child, int localZOrder);
    void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return m_localZOrder; }
    unsigned int getOrderOfArrival() const { return m_orderOfArrival; }

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }

    // --- Geometry (in the parent's coordinates, design units) ------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    // (0, 0) is the bottom-left corner of the content, (1, 1) the top-right one.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return m_contentSize; }
    // When set, the position designates the bottom-left corner whatever the anchor point (layers
    // and scenes); scale and rotation still pivot about the anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorPointForPosition; }
    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The uniform scale; asks for scale x, which equals scale y unless set apart.
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Degrees, positive clockwise on screen.
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    // Degrees: skew x slants vertical edges, skew y horizontal edges.
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return m_skewX; }
    float getSkewY() const { return m_skewY; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

    // --- Opacity and colour -------------------------------------------------------------------
    virtual void setOpacity(uint8_t opacity) { m_opacity = opacity; }
    uint8_t getOpacity() const { return m_opacity; }
    uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color) { m_color = color; }
    const Color3B& getColor() const { return m_color; }
    Color3B getDisplayedColor() const;
    // Whether this node passes its displayed opacity / colour on to its children.
    void setCascadeOpacityEnabled(bool enabled) { m_cascadeOpacity = enabled; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool enabled) { m_cascadeColor = enabled; }
    bool isCascadeColorEnabled() const { return m_cascadeColor; }

    // --- User data ------------------------------------------------------------------------------
    // The node holds one reference to its user object (released when replaced or at deletion).
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return m_userObject.get(); }
    // An untyped pointer the node neither owns nor reads.
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    // --- Stage ---------------------------------------------------------------------------------
    // Entering marks the node running, makes its children enter and resumes its updates, actions
    // and listeners; exiting pauses them and makes the children exit. Overrides call the base.
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return m_running; }
    // Stops actions and unschedules every callback of this node and its descendants.
    virtual void cleanup();

    // --- Scheduling (see Scheduler for the order within a frame) ------------------------------
    // Calls update(dt) every frame while the node is on stage; lower priorities run first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // --- Actions -------------------------------------------------------------------------------
    // Runs `action` on this node (the action manager takes a reference; the action starts in the
    // next action step). Actions of a node off stage wait until it enters. Returns `action`.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Transforms ------------------------------------------------------------------------------
    // Maps this node's coordinates to its parent's.
    const Mat4& getNodeToParentTransform() const;
    Mat4 getParentToNodeTransform() const { return getNodeToParentTransform().getInversed(); }
    // Maps this node's coordinates to the root's (the scene's, i.e. design coordinates).
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The touch's current location in this node's coordinates.
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle as an axis-aligned box in the parent's coordinates.
    Rect getBoundingBox() const;

    // --- Drawing -------------------------------------------------------------------------------
    // Skips invisible nodes; otherwise visits the children with z < 0, draws this node with its
    // world transform (parentTransform * node-to-parent), then visits the other children.
    // `parentDirty` tells that parentTransform differs from the previous visit; it is passed on
    // (or'ed with this node's own changes) so that nodes caching world geometry can refresh it.
    virtual void visit(Renderer& renderer, const Mat4& parentTransform, bool parentDirty);
    // Draws this node alone; the default draws nothing.
    virtual void draw(Renderer& renderer, const Mat4& transform);

protected:
    Node();
    ~Node() override;

    // Marks the node-to-parent transform for recomputation; setters call it.
    void setTransformDirty();

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);

    Node* m_parent = nullptr;
    std::vector<Node*> m_children;  // sorted by (z-order, order of arrival); one reference each
    int m_localZOrder = 0;
    unsigned int m_orderOfArrival = 0;
    int m_tag = INVALID_TAG;
    std::string m_name;

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotation = 0.0f;
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_visible = true;
    mutable Mat4 m_nodeToParent;
    mutable bool m_nodeToParentDirty = true;
    bool m_changedSinceVisit = true;

    uint8_t m_opacity = 255;
    Color3B m_color = Color3B::WHITE;
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = true;

    RefPtr<Ref> m_userObject;
    void* m_userData = nullptr;
    bool m_running = false;
};

}  // namespace engine
