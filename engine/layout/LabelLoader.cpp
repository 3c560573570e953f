/*
 * Builds the two kinds of text label from layout records. Both loaders create the same empty Label
 * and differ in the font properties they accept, so a "fontName" record has no effect here on a
 * bitmap-font label and goes to NodeLoader instead. Each applyProperty first tries
 * applyLabelProperty for the text and blend settings, then its own names, then the base loader.
 * True means the record was consumed.
 */
#include "engine/layout/LabelLoader_internal.h"

#include <algorithm>
#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutUnits_internal.h"
#include "engine/text/Label.h"

namespace engine {

namespace {

// A template because horizontal and vertical alignment are separate enums with the same range.
// Out-of-range numbers go to the nearest end: -1 gives 0 and 7 gives 2.
template <typename Alignment>
Alignment alignmentOf(int64_t value) {
    return static_cast<Alignment>(std::clamp<int64_t>(value, 0, 2));
}

// Properties both label kinds share.
bool applyLabelProperty(Label* label, const PropertyRecord& property, BlendFunc blend) {
    // The text must be of type Text; a "string" record of type String is not taken here.
    if (property.name == "string" && property.value.type == PropertyType::Text) {
        label->setString(property.value.strings[0]);
        return true;
    }
    if (property.name == "blendFunc" && property.value.type == PropertyType::Blendmode) {
        label->setBlendFunc(blend);
        return true;
    }
    return false;
}

}  // namespace

LabelTTFLoader* LabelTTFLoader::create() {
    return autoreleased(new (std::nothrow) LabelTTFLoader());
}

Node* LabelTTFLoader::createNode(Node*, LayoutReader*) {
    return Label::create();
}

bool LabelTTFLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                   LayoutReader* reader) {
    auto* label = dynamic_cast<Label*>(node);
    const PropertyValue& value = property.value;
    const std::string& name = property.name;
    if (label) {
        // The blend argument is computed before the call, so blendFuncOf runs for each record that
        // reaches a label and must accept a value of any type. The result is used only for a
        // Blendmode record named "blendFunc".
        if (applyLabelProperty(label, property, blendFuncOf(value))) {
            return true;
        }
        if (name == "fontName" && value.type == PropertyType::FontTTF) {
            label->setSystemFontName(value.strings[0]);
            return true;
        }
        if (name == "fontSize" && value.type == PropertyType::FloatScale) {
            label->setSystemFontSize(fontSizeOf(value));
            return true;
        }
        if (name == "dimensions" && value.type == PropertyType::Size) {
            // Width and height are resolved through the size type in ints[0], against the parent's
            // container size, before the label gets them.
            Size box =
                LayoutUnits::size(value.floats[0], value.floats[1], value.ints[0],
                                  reader->getContainerSize(parent), LayoutReader::getResolutionScale());
            label->setDimensions(box.width, box.height);
            return true;
        }
        if (name == "horizontalAlignment" && value.type == PropertyType::IntegerLabeled) {
            label->setHorizontalAlignment(alignmentOf<TextHAlignment>(value.ints[0]));
            return true;
        }
        if (name == "verticalAlignment" && value.type == PropertyType::IntegerLabeled) {
            label->setVerticalAlignment(alignmentOf<TextVAlignment>(value.ints[0]));
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

LabelBMFontLoader* LabelBMFontLoader::create() {
    return autoreleased(new (std::nothrow) LabelBMFontLoader());
}

Node* LabelBMFontLoader::createNode(Node*, LayoutReader*) {
    return Label::create();
}

bool LabelBMFontLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                      LayoutReader* reader) {
    auto* label = dynamic_cast<Label*>(node);
    if (label) {
        if (applyLabelProperty(label, property, blendFuncOf(property.value))) {
            return true;
        }
        if (property.name == "fntFile" && property.value.type == PropertyType::FntFile) {
            label->setBMFontFilePath(property.value.strings[0]);  // names the file when it cannot be used
            // The record counts as consumed even if the font file could not be used, so no base
            // loader tries it again.
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
