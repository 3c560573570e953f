#pragma once

#include "engine/layout/NodeLoader.h"

namespace kestro {

// The layout loader of "KRTransition": makes a KRTransition and applies the sprite properties
// "displayFrame" (when a frame is given), "flip", "color", "opacity" and "blendFunc" itself, as the
// sprite loader would (frames through LayoutReader::loadSpriteFrame); every other property goes to
// the plain node loader. A frame that cannot be found leaves the sprite without picture (one line
// on standard error). Main thread only.
class KRTransitionLoader : public engine::NodeLoader {
public:
    static KRTransitionLoader* create();

    engine::Node* createNode(engine::Node* parent, engine::LayoutReader* reader) override;
    bool applyProperty(engine::Node* node, engine::Node* parent, const engine::PropertyRecord& property,
                       engine::LayoutReader* reader) override;

protected:
    KRTransitionLoader() = default;
};

}  // namespace kestro
