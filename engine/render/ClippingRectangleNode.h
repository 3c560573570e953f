#pragma once

#include "engine/math/Rect.h"
#include "engine/scene/Node.h"

namespace engine {

// A container that shows its subtree only inside a rectangle of its own coordinates (scissor
// clipping: the rectangle's bounding box on screen, so rotated containers clip to an upright
// box). Nested containers clip to the intersection. Main thread only.
class ClippingRectangleNode : public Node {
public:
    // Autoreleased; clips to `region` (node coordinates).
    static ClippingRectangleNode* create(const Rect& region);
    static ClippingRectangleNode* create();

    void setClippingRegion(const Rect& region) { m_region = region; }
    const Rect& getClippingRegion() const { return m_region; }
    void setClippingEnabled(bool enabled) { m_enabled = enabled; }
    bool isClippingEnabled() const { return m_enabled; }

    void visit(Renderer& renderer, const Mat4& parentTransform, bool parentDirty) override;

protected:
    ClippingRectangleNode() = default;

private:
    Rect m_region;
    bool m_enabled = true;
};

}  // namespace engine
