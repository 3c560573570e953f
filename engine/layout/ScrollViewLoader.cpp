/*
 * Maps scroll view properties from a layout onto a ScrollView. createNode supplies the node, and
 * applyProperty is then called once per property record. A property is taken here only when both
 * its name and its value type match; anything else goes on to NodeLoader, whose result is
 * returned.
 */
#include "engine/layout/ScrollViewLoader.h"

#include <algorithm>
#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutUnits_internal.h"
#include "engine/ui/ScrollView.h"

namespace engine {

ScrollViewLoader* ScrollViewLoader::create() {
    return autoreleased(new (std::nothrow) ScrollViewLoader());
}

Node* ScrollViewLoader::createNode(Node*, LayoutReader*) {
    return ScrollView::create();
}

bool ScrollViewLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                     LayoutReader* reader) {
    auto* view = dynamic_cast<ScrollView*>(node);
    const PropertyValue& value = property.value;
    const std::string& name = property.name;
    // A node of another class makes the cast give null, so all its properties take the base
    // loader's path.
    if (view) {
        if (name == "container" && value.type == PropertyType::CCBFile) {
            // When the sub-layout yields no node, the view keeps the container it has, and the
            // property still counts as handled.
            if (Node* container = reader->readSubLayout(value.strings[0], parent, nullptr)) {
                view->setContainer(container);
            }
            return true;
        }
        if (name == "contentSize" && value.type == PropertyType::Size) {
            view->setViewSize(LayoutUnits::size(value.floats[0], value.floats[1], value.ints[0],
                                                reader->getContainerSize(parent),
                                                LayoutReader::getResolutionScale()));
            return true;
        }
        if (name == "direction" && value.type == PropertyType::IntegerLabeled) {
            // The clamp runs on the 64-bit value before the cast, so the enum receives only 0 to
            // 2: a stored 7 becomes 2 and -1 becomes 0.
            view->setDirection(static_cast<ScrollView::Direction>(std::clamp<int64_t>(value.ints[0], 0, 2)));
            return true;
        }
        if (name == "clipsToBounds" && value.type == PropertyType::Check) {
            view->setClippingToBounds(value.ints[0] != 0);
            return true;
        }
        if (name == "bounces" && value.type == PropertyType::Check) {
            view->setBounceable(value.ints[0] != 0);
            return true;
        }
        if (name == "scale" && value.type == PropertyType::Float) {
            view->getContainer()->setScale(value.floats[0]);
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
