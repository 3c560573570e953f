#pragma once

#include "engine/layout/NodeLoader.h"

namespace engine {

// Scroll views ("CCScrollView"): container (CCBFile: the sub-layout whose root becomes the
// container), contentSize (Size: the view size), direction (IntegerLabeled: 0 horizontal, 1
// vertical, 2 both), clipsToBounds, bounces (Check), scale (Float: the container's scale), and
// the plain node properties.
class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    ScrollViewLoader() = default;
};

}  // namespace engine
