/*
 * Creates menus and their items and applies the properties that are special to them. An item
 * property travels up a chain: the image loader tries the three picture names, the item loader
 * then tries the callback and the enabled flag, and NodeLoader gets what remains. Each step
 * returns true as soon as it has taken the property.
 */
#include "engine/layout/MenuLoader.h"

#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

namespace engine {

MenuLoader* MenuLoader::create() {
    return autoreleased(new (std::nothrow) MenuLoader());
}

Node* MenuLoader::createNode(Node*, LayoutReader*) {
    return Menu::create();
}

MenuItemLoader* MenuItemLoader::create() {
    return autoreleased(new (std::nothrow) MenuItemLoader());
}

Node* MenuItemLoader::createNode(Node*, LayoutReader*) {
    return MenuItem::create();
}

bool MenuItemLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                   LayoutReader* reader) {
    // The cast is null when a loader extending this one creates a node that is no MenuItem; such a
    // node still gets the plain node properties.
    auto* item = dynamic_cast<MenuItem*>(node);
    if (item) {
        // Name and type must both match; a "block" of another type goes on to the base loader.
        if (property.name == "block" && property.value.type == PropertyType::Block) {
            item->setCallback(reader->resolveMenuItemSelector(property.value));
            return true;
        }
        if (property.name == "isEnabled" && property.value.type == PropertyType::Check) {
            item->setEnabled(property.value.ints[0] != 0);
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

MenuItemImageLoader* MenuItemImageLoader::create() {
    return autoreleased(new (std::nothrow) MenuItemImageLoader());
}

Node* MenuItemImageLoader::createNode(Node*, LayoutReader*) {
    return MenuItemImage::create();
}

bool MenuItemImageLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                        LayoutReader* reader) {
    auto* item = dynamic_cast<MenuItemImage*>(node);
    if (item && property.value.type == PropertyType::SpriteFrame) {
        if (property.name == "normalSpriteFrame") {
            // The result of loadSpriteFrame is handed on even when it is null, and the property
            // counts as taken either way.
            item->setNormalSpriteFrame(reader->loadSpriteFrame(property.value));
            return true;
        }
        if (property.name == "selectedSpriteFrame") {
            item->setSelectedSpriteFrame(reader->loadSpriteFrame(property.value));
            return true;
        }
        if (property.name == "disabledSpriteFrame") {
            item->setDisabledSpriteFrame(reader->loadSpriteFrame(property.value));
            return true;
        }
    }
    return MenuItemLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
