#pragma once

#include "engine/layout/LayerLoader.h"

namespace engine {

// Menus ("CCMenu"): the layer properties.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;

protected:
    MenuLoader() = default;
};

// Menu items ("CCMenuItem"): block (Block: the selector, resolved through the reader, becomes
// the item's callback), isEnabled (Check), and the plain node properties.
class MenuItemLoader : public NodeLoader {
public:
    static MenuItemLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    MenuItemLoader() = default;
};

// Picture menu items ("CCMenuItemImage"): normalSpriteFrame, selectedSpriteFrame and
// disabledSpriteFrame (SpriteFrame; an empty frame means no picture), and the menu item ones.
class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    MenuItemImageLoader() = default;
};

}  // namespace engine
