/*
 * Clips a subtree by pushing a scissor rectangle on the renderer around the normal visit of the
 * node.
 */
#include "engine/render/ClippingRectangleNode.h"

#include <algorithm>
#include <new>

#include "engine/render/Renderer.h"

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& region) {
    ClippingRectangleNode* node =
        autoreleased(new (std::nothrow) ClippingRectangleNode(), &ClippingRectangleNode::init);
    // Null when allocation or init() failed, so the region is set only on a node that exists.
    if (node) {
        node->m_region = region;
    }
    return node;
}

ClippingRectangleNode* ClippingRectangleNode::create() {
    return create(Rect::ZERO);
}

void ClippingRectangleNode::visit(Renderer& renderer, const Mat4& parentTransform, bool parentDirty) {
    if (!isVisible() || !m_enabled) {
        // No scissor is pushed here, so none may be popped; Node::visit still gets its call.
        Node::visit(renderer, parentTransform, parentDirty);
        return;
    }
    Mat4 world = parentTransform * getNodeToParentTransform();
    // All four corners are needed because rotation can make any of them the extreme. A 100 x 100
    // region at the origin turned by 45 degrees gives a box about 141.4 wide and high.
    Vec2 corners[4] = {world.transformPoint(Vec2(m_region.getMinX(), m_region.getMinY())),
                       world.transformPoint(Vec2(m_region.getMaxX(), m_region.getMinY())),
                       world.transformPoint(Vec2(m_region.getMinX(), m_region.getMaxY())),
                       world.transformPoint(Vec2(m_region.getMaxX(), m_region.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    renderer.pushScissor(Rect(minX, minY, maxX - minX, maxY - minY));
    Node::visit(renderer, parentTransform, parentDirty);
    // Must match the push, or later siblings would be clipped too.
    renderer.popScissor();
}

}  // namespace engine
