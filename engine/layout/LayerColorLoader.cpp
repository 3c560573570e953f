/*
 * Builds plain and gradient colour layers from layout records. LayerGradientLoader takes the
 * gradient's colours, opacities and direction, and passes the rest to LayerColorLoader, which
 * takes only the blend function and hands on to LayerLoader. A record thus moves down the chain
 * until a loader returns true for it.
 */
#include "engine/layout/LayerColorLoader_internal.h"

#include <new>

#include "engine/render/LayerColor.h"
#include "engine/ui/LayerGradient.h"

namespace engine {

namespace {

// Expects a Color3 value, whose three components were stored as one byte each and therefore fit
// uint8_t.
Color3B colorOf(const PropertyValue& value) {
    return Color3B(static_cast<uint8_t>(value.ints[0]), static_cast<uint8_t>(value.ints[1]),
                   static_cast<uint8_t>(value.ints[2]));
}

}  // namespace

LayerColorLoader* LayerColorLoader::create() {
    return autoreleased(new (std::nothrow) LayerColorLoader());
}

Node* LayerColorLoader::createNode(Node*, LayoutReader*) {
    return LayerColor::create();
}

bool LayerColorLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                     LayoutReader* reader) {
    auto* layer = dynamic_cast<LayerColor*>(node);
    // A "blendFunc" record for a gradient also arrives here, and is applied only if the node can
    // be cast to LayerColor.
    if (layer && property.name == "blendFunc" && property.value.type == PropertyType::Blendmode) {
        layer->setBlendFunc(blendFuncOf(property.value));
        return true;
    }
    return LayerLoader::applyProperty(node, parent, property, reader);
}

LayerGradientLoader* LayerGradientLoader::create() {
    return autoreleased(new (std::nothrow) LayerGradientLoader());
}

Node* LayerGradientLoader::createNode(Node*, LayoutReader*) {
    return LayerGradient::create();
}

bool LayerGradientLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                        LayoutReader* reader) {
    auto* layer = dynamic_cast<LayerGradient*>(node);
    const PropertyValue& value = property.value;
    const std::string& name = property.name;
    if (layer) {
        if (value.type == PropertyType::Color3 && (name == "startColor" || name == "endColor")) {
            // The condition above has already limited the name to two choices, so anything but
            // "startColor" is "endColor" here. Adding a third name there means changing this
            // choice too; the opacities work the same way.
            name == "startColor" ? layer->setStartColor(colorOf(value)) : layer->setEndColor(colorOf(value));
            return true;
        }
        if (value.type == PropertyType::Byte && (name == "startOpacity" || name == "endOpacity")) {
            // A Byte value occupies one byte in the file, so 0 to 255 passes through the cast
            // unchanged.
            auto opacity = static_cast<uint8_t>(value.ints[0]);
            name == "startOpacity" ? layer->setStartOpacity(opacity) : layer->setEndOpacity(opacity);
            return true;
        }
        if (value.type == PropertyType::Point && name == "vector") {
            // A Point has no unit field, so x and y are used as stored, without scaling.
            layer->setVector(Vec2(value.floats[0], value.floats[1]));
            return true;
        }
    }
    return LayerColorLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
