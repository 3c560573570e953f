/*
 * Builds plain layers: applyProperty swallows the editor's input flags and leaves each other
 * record to NodeLoader.
 */
#include "engine/layout/LayerLoader.h"

#include <new>

#include "engine/scene/Layer.h"

namespace engine {

LayerLoader* LayerLoader::create() {
    return autoreleased(new (std::nothrow) LayerLoader());
}

Node* LayerLoader::createNode(Node*, LayoutReader*) {
    return Layer::create();
}

bool LayerLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                LayoutReader* reader) {
    static const char* const kFlags[] = {"touchEnabled",           "isTouchEnabled",   "accelerometerEnabled",
                                         "isAccelerometerEnabled", "mouseEnabled",     "isMouseEnabled",
                                         "keyboardEnabled",        "isKeyboardEnabled"};
    // Only Check values are compared with the flag names; a flag name with another type goes to
    // NodeLoader.
    if (property.value.type == PropertyType::Check) {
        for (const char* flag : kFlags) {
            if (property.name == flag) {
                // Reports the flag as handled although nothing is set, which keeps it from
                // NodeLoader.
                return true;
            }
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
