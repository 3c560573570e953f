#pragma once

#include "engine/layout/NodeLoader.h"

namespace engine {

// Sub-layouts ("CCBFile"): makes a LayoutFileNode and loads the document named by its "ccbFile"
// property (LayoutReader::readSubLayout); the reader then replaces the placeholder with that
// document's root, which keeps the placeholder's position, rotation, scale and tag.
class LayoutFileLoader : public NodeLoader {
public:
    static LayoutFileLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    LayoutFileLoader() = default;
};

}  // namespace engine
