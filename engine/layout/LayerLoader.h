#pragma once

#include "engine/layout/NodeLoader.h"

namespace engine {

// Layers ("CCLayer"): the plain node properties, and the layer flags of the editor (touch,
// accelerometer, mouse and keyboard enabled, under both their older "is..." and newer names),
// which are consumed and not applied: the engine's layers take touches through listeners that
// their classes create, and have no accelerometer, mouse or keyboard switches.
class LayerLoader : public NodeLoader {
public:
    static LayerLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    LayerLoader() = default;
};

}  // namespace engine
