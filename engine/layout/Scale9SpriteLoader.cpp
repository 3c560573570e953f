/*
 * Builds nine-slice sprites, whose cap insets can be computed only when several properties are
 * known. applyProperty sets the frame, preferred size and blending at once but collects the four
 * insets in m_insets under the node's address. finishProperties then combines them with the
 * picture's size and removes the entry. The loader is shared between nodes, so the calls for one
 * node must run in the order create, apply, finish.
 */
#include "engine/layout/Scale9SpriteLoader_internal.h"

#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutUnits_internal.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

Scale9SpriteLoader* Scale9SpriteLoader::create() {
    return autoreleased(new (std::nothrow) Scale9SpriteLoader());
}

Node* Scale9SpriteLoader::createNode(Node*, LayoutReader*) {
    Node* node = Scale9Sprite::create();
    m_insets.erase(node);  // an earlier node at this address may have failed mid-way
    return node;
}

bool Scale9SpriteLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                       LayoutReader* reader) {
    auto* sprite = dynamic_cast<Scale9Sprite*>(node);
    const PropertyValue& value = property.value;
    const std::string& name = property.name;
    if (sprite) {
        if (name == "spriteFrame" && value.type == PropertyType::SpriteFrame) {
            // A frame that cannot be loaded leaves the sprite as it is, yet the property still
            // counts as taken and is not offered to the base loader.
            if (SpriteFrame* frame = reader->loadSpriteFrame(value)) {
                sprite->setSpriteFrame(frame);
            }
            return true;
        }
        if (name == "preferedSize" && value.type == PropertyType::Size) {
            sprite->setPreferredSize(LayoutUnits::size(value.floats[0], value.floats[1], value.ints[0],
                                                       reader->getContainerSize(parent),
                                                       LayoutReader::getResolutionScale()));
            return true;
        }
        if (value.type == PropertyType::Float) {
            float* inset = nullptr;
            // Insets that the layout does not mention stay 0. A reference into the map allows each
            // one to arrive in its own call and in any order.
            Insets& insets = m_insets[node];
            if (name == "insetLeft") {
                inset = &insets.left;
            } else if (name == "insetTop") {
                inset = &insets.top;
            } else if (name == "insetRight") {
                inset = &insets.right;
            } else if (name == "insetBottom") {
                inset = &insets.bottom;
            }
            if (inset) {
                *inset = value.floats[0];
                return true;
            }
        }
        if (name == "blendFunc" && value.type == PropertyType::Blendmode) {
            sprite->setBlendFunc(blendFuncOf(value));
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

void Scale9SpriteLoader::finishProperties(Node* node, Node* parent, LayoutReader* reader) {
    auto found = m_insets.find(node);
    auto* sprite = dynamic_cast<Scale9Sprite*>(node);
    // Without a frame there is no picture size to subtract from, so the insets are dropped.
    if (found != m_insets.end() && sprite && sprite->getSpriteFrame()) {
        const Insets& insets = found->second;
        Size picture = sprite->getSpriteFrame()->getRect().size;
        // The rectangle is the stretchable centre: a 64x32 picture with left 10, top 4, right 12
        // and bottom 6 gives origin (10, 4) and size 42x22.
        sprite->setCapInsets(Rect(insets.left, insets.top, picture.width - insets.left - insets.right,
                                  picture.height - insets.top - insets.bottom));
    }
    // Erased even when no insets were set, because a later node may be allocated at the same
    // address and would inherit them. This has to follow the block above, which still reads
    // through the entry.
    if (found != m_insets.end()) {
        m_insets.erase(found);
    }
    NodeLoader::finishProperties(node, parent, reader);
}

}  // namespace engine
