#pragma once

#include <map>

#include "engine/layout/NodeLoader.h"

namespace engine {

// Nine-slice sprites ("CCScale9Sprite"): spriteFrame (SpriteFrame), preferedSize (Size, the
// editor's spelling), insetLeft / insetTop / insetRight / insetBottom (Float, pixels of the
// picture: they become the cap insets once all properties are read), blendFunc, and the plain
// node properties.
class Scale9SpriteLoader : public NodeLoader {
public:
    static Scale9SpriteLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;
    void finishProperties(Node* node, Node* parent, LayoutReader* reader) override;

protected:
    Scale9SpriteLoader() = default;

private:
    struct Insets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    // Insets of the node whose properties are being applied (nodes are loaded one at a time).
    std::map<const Node*, Insets> m_insets;
};

}  // namespace engine
