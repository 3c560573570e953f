/*
 * Applies the properties common to all node kinds, both while a layout is read and while a
 * timeline runs. During loading, applyProperty converts values from layout units, using the
 * parent's container size and the resolution scale, and sets them on the node. During animation,
 * applyAnimatedValue sets values without any conversion. The two protected helpers turn blend and
 * font size values into engine ones for the loaders that extend this class.
 */
#include "engine/layout/NodeLoader.h"

#include <algorithm>
#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutUnits_internal.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Node.h"

namespace engine {

NodeLoader* NodeLoader::create() {
    return autoreleased(new (std::nothrow) NodeLoader());
}

Node* NodeLoader::createNode(Node*, LayoutReader*) {
    return Node::create();
}

// Selects by value type first and by name second, so a known name with an unexpected type is not
// applied and ends in the false at the bottom. That result tells the caller that no loader in the
// chain took the property.
bool NodeLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                               LayoutReader* reader) {
    const std::string& name = property.name;
    const PropertyValue& value = property.value;
    float scale = LayoutReader::getResolutionScale();
    switch (value.type) {
        case PropertyType::Position:
            if (name == "position") {
                // floats holds the pair and ints[0] its unit number. Percent and corner units
                // depend on the container, so the parent's size has to be settled before its
                // children are read.
                node->setPosition(LayoutUnits::position(value.floats[0], value.floats[1], value.ints[0],
                                                        reader->getContainerSize(parent), scale));
                return true;
            }
            break;
        case PropertyType::Size:
            if (name == "contentSize") {
                node->setContentSize(LayoutUnits::size(value.floats[0], value.floats[1], value.ints[0],
                                                       reader->getContainerSize(parent), scale));
                return true;
            }
            break;
        case PropertyType::Point:
            if (name == "anchorPoint") {
                node->setAnchorPoint(Vec2(value.floats[0], value.floats[1]));
                return true;
            }
            break;
        case PropertyType::ScaleLock:
            if (name == "scale") {
                // One unit number covers both axes: 0.5 and 0.75 with type 1 at a resolution scale
                // of 2 give 1 and 1.5.
                node->setScaleX(LayoutUnits::scale(value.floats[0], value.ints[0], scale));
                node->setScaleY(LayoutUnits::scale(value.floats[1], value.ints[0], scale));
                return true;
            }
            break;
        case PropertyType::Degrees:
            if (name == "rotation") {
                node->setRotation(value.floats[0]);
                return true;
            }
            break;
        case PropertyType::FloatXY:
            if (name == "skew") {
                node->setSkewX(value.floats[0]);
                node->setSkewY(value.floats[1]);
                return true;
            }
            break;
        case PropertyType::Byte:
            if (name == "opacity") {
                // The cast keeps the low eight bits, so values are expected in 0..255; 256 would
                // turn into 0.
                node->setOpacity(static_cast<uint8_t>(value.ints[0]));
                return true;
            }
            break;
        case PropertyType::Color3:
            if (name == "color") {
                node->setColor(Color3B(static_cast<uint8_t>(value.ints[0]),
                                       static_cast<uint8_t>(value.ints[1]),
                                       static_cast<uint8_t>(value.ints[2])));
                return true;
            }
            break;
        case PropertyType::Integer:
            if (name == "tag") {
                node->setTag(static_cast<int>(value.ints[0]));
                return true;
            }
            break;
        case PropertyType::Check:
            if (name == "visible") {
                node->setVisible(value.ints[0] != 0);
                return true;
            }
            if (name == "ignoreAnchorPointForPosition") {
                node->setIgnoreAnchorPointForPosition(value.ints[0] != 0);
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

// Empty because each property above is applied on its own, with no need to wait for another.
void NodeLoader::finishProperties(Node*, Node*, LayoutReader*) {}

BlendFunc NodeLoader::blendFuncOf(const PropertyValue& value) {
    BlendFunc blend{static_cast<GLenum>(value.ints[0]), static_cast<GLenum>(value.ints[1])};
    // Only the exact non-premultiplied pair is replaced; other factor pairs, additive ones for
    // instance, pass through as the layout gives them.
    return blend == BlendFunc::ALPHA_NON_PREMULTIPLIED ? BlendFunc::ALPHA_PREMULTIPLIED : blend;
}

float NodeLoader::fontSizeOf(const PropertyValue& value) {
    float size = LayoutUnits::scale(value.floats[0], value.ints[0], LayoutReader::getResolutionScale());
    // The limits apply after scaling: 300 with type 1 at a resolution scale of 2 is 600 and is cut
    // to 512, while 0.25 is raised to 1.
    return size >= 1.0f ? std::min(size, kMaxFontSize) : 1.0f;  // NaN too becomes 1
}

// Static, so it works on a node without its loader, and the overrides of extending loaders play no
// part. Because no unit number is read, percentages and scaled units must be resolved before a
// value gets here.
void NodeLoader::applyAnimatedValue(Node* node, const std::string& name, const PropertyValue& value) {
    if (name == "position") {
        node->setPosition(Vec2(value.floats[0], value.floats[1]));
    } else if (name == "scale") {
        node->setScaleX(value.floats[0]);
        node->setScaleY(value.floats[1]);
    } else if (name == "rotation") {
        node->setRotation(value.floats[0]);
    } else if (name == "skew") {
        node->setSkewX(value.floats[0]);
        node->setSkewY(value.floats[1]);
    } else if (name == "opacity") {
        node->setOpacity(static_cast<uint8_t>(value.ints[0]));
    } else if (name == "color") {
        node->setColor(Color3B(static_cast<uint8_t>(value.ints[0]), static_cast<uint8_t>(value.ints[1]),
                               static_cast<uint8_t>(value.ints[2])));
    } else if (name == "visible") {
        node->setVisible(value.ints[0] != 0);
    } else if (name == "displayFrame") {
        // The reader put every keyframe's picture into the sprite-frame cache.
        auto* sprite = dynamic_cast<Sprite*>(node);
        // strings[1] is the name the frame is cached under. If the frame is not found, or the node
        // is no Sprite, the current picture stays.
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(value.strings[1]);
        if (sprite && frame) {
            sprite->setSpriteFrame(frame);
        }
    }
}

}  // namespace engine
