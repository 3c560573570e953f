/*
 * Builds a KRTransition for the layout reader and translates property records into sprite setters.
 * The node is created without a picture, which arrives later through applyProperty, as do the
 * other values. Names not handled here, and nodes of another class, fall through to the base
 * loader, whose result is returned.
 */
#include "framework/KRTransitionLoader_internal.h"

#include <new>

#include "engine/layout/LayoutReader.h"
#include "framework/KRTransition.h"

namespace kestro {

namespace {

uint8_t byteOf(int64_t value) {
    // Clamped because a plain cast would wrap: 300 becomes 255 here instead of 44, and -5 becomes
    // 0 instead of 251.
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace

KRTransitionLoader* KRTransitionLoader::create() {
    return engine::autoreleased(new (std::nothrow) KRTransitionLoader());
}

engine::Node* KRTransitionLoader::createNode(engine::Node*, engine::LayoutReader*) {
    return KRTransition::create();
}

bool KRTransitionLoader::applyProperty(engine::Node* node, engine::Node* parent,
                                       const engine::PropertyRecord& property, engine::LayoutReader* reader) {
    auto* sprite = dynamic_cast<KRTransition*>(node);
    if (sprite == nullptr) {
        return engine::NodeLoader::applyProperty(node, parent, property, reader);
    }
    const engine::PropertyValue& value = property.value;
    if (property.name == "displayFrame") {
        // A missing frame still counts as handled: the sprite keeps what it shows and the base
        // loader is not asked.
        if (engine::SpriteFrame* frame = reader->loadSpriteFrame(value)) {
            sprite->setSpriteFrame(frame);
        }
    } else if (property.name == "flip") {
        sprite->setFlippedX(value.ints[0] != 0);
        sprite->setFlippedY(value.ints[1] != 0);
    } else if (property.name == "color") {
        sprite->setColor(
            engine::Color3B(byteOf(value.ints[0]), byteOf(value.ints[1]), byteOf(value.ints[2])));
    } else if (property.name == "opacity") {
        sprite->setOpacity(byteOf(value.ints[0]));
    } else if (property.name == "blendFunc") {
        sprite->setBlendFunc(blendFuncOf(value));
    } else {
        return engine::NodeLoader::applyProperty(node, parent, property, reader);
    }
    return true;
}

}  // namespace kestro
