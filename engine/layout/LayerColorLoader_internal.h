#pragma once

#include "engine/layout/LayerLoader.h"

namespace engine {

// Colour layers ("CCLayerColor"): blendFunc (Blendmode) and the layer properties (color and
// opacity among the plain node ones).
class LayerColorLoader : public LayerLoader {
public:
    static LayerColorLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    LayerColorLoader() = default;
};

// Gradient layers ("CCLayerGradient"): startColor, endColor (Color3), startOpacity, endOpacity
// (Byte), vector (Point), and the colour layer properties.
class LayerGradientLoader : public LayerColorLoader {
public:
    static LayerGradientLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    LayerGradientLoader() = default;
};

}  // namespace engine
