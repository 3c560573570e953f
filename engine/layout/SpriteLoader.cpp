/*
 * Builds sprites from layout records: createNode makes an empty sprite, and applyProperty fills in
 * its picture, mirroring and blending. Records that match no name and type pair here, or a node
 * that is not a Sprite, are left to NodeLoader.
 */
#include "engine/layout/SpriteLoader_internal.h"

#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/render/Sprite.h"

namespace engine {

SpriteLoader* SpriteLoader::create() {
    return autoreleased(new (std::nothrow) SpriteLoader());
}

Node* SpriteLoader::createNode(Node*, LayoutReader*) {
    return Sprite::create();
}

bool SpriteLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                 LayoutReader* reader) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    const PropertyValue& value = property.value;
    if (sprite) {
        if (property.name == "displayFrame" && value.type == PropertyType::SpriteFrame) {
            // Without a frame the sprite stays as it was, yet true is returned, so the base loader
            // is not asked about a property meant for sprites.
            if (SpriteFrame* frame = reader->loadSpriteFrame(value)) {
                sprite->setSpriteFrame(frame);
            }
            return true;
        }
        if (property.name == "flip" && value.type == PropertyType::Flip) {
            sprite->setFlippedX(value.ints[0] != 0);
            sprite->setFlippedY(value.ints[1] != 0);
            return true;
        }
        if (property.name == "blendFunc" && value.type == PropertyType::Blendmode) {
            sprite->setBlendFunc(blendFuncOf(value));
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
