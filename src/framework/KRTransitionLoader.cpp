#include "framework/KRTransitionLoader.h"

#include <cstdio>
#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "framework/KRTransition.h"

namespace kestro {

namespace {

uint8_t byteOf(int64_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// A frame named in a layout: a frame of the sprite-frame cache, else a picture file.
void showFrame(KRTransition* sprite, const engine::PropertyValue& value, const engine::LayoutReader* reader) {
    const std::string& frameName = value.strings[1];
    if (frameName.empty()) {
        return;
    }
    if (engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName)) {
        sprite->setSpriteFrame(frame);
        return;
    }
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(frameName);
    if (texture == nullptr) {
        std::fprintf(stderr, "layout %s: KRTransition picture %s not found\n",
                     reader != nullptr ? reader->getFileName().c_str() : "?", frameName.c_str());
        return;
    }
    sprite->setTexture(texture, true);
}

}  // namespace

KRTransitionLoader* KRTransitionLoader::create() {
    auto* loader = new (std::nothrow) KRTransitionLoader();
    if (loader != nullptr) {
        loader->autorelease();
    }
    return loader;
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
        showFrame(sprite, value, reader);
    } else if (property.name == "flip") {
        sprite->setFlippedX(value.ints[0] != 0);
        sprite->setFlippedY(value.ints[1] != 0);
    } else if (property.name == "color") {
        sprite->setColor(
            engine::Color3B(byteOf(value.ints[0]), byteOf(value.ints[1]), byteOf(value.ints[2])));
    } else if (property.name == "opacity") {
        sprite->setOpacity(byteOf(value.ints[0]));
    } else if (property.name == "blendFunc") {
        sprite->setBlendFunc(
            engine::BlendFunc{static_cast<GLenum>(value.ints[0]), static_cast<GLenum>(value.ints[1])});
    } else {
        return engine::NodeLoader::applyProperty(node, parent, property, reader);
    }
    return true;
}

}  // namespace kestro
