#pragma once

#include "engine/layout/NodeLoader.h"

namespace engine {

// Sprites ("CCSprite"): displayFrame (SpriteFrame), flip (Flip), blendFunc (Blendmode), and the
// plain node properties (opacity and color among them).
class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    SpriteLoader() = default;
};

}  // namespace engine
