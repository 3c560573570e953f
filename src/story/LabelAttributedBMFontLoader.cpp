/*
 * Builds LabelAttributedBMFont nodes for the layout reader and turns layout properties into calls
 * on the label. A property is handled here only when both its name and its value type match a
 * branch; a known name with another type falls through to the plain node loader, as does a node
 * that is not such a label. Handled properties report true, while for the others the plain
 * loader's own result is passed on.
 */
#include "story/LabelAttributedBMFontLoader.h"

#include <algorithm>
#include <new>

#include "story/LabelAttributedBMFont.h"

namespace {

// Brings the layout's integer into 0 to 2 before the cast, so a bad value still gives an
// enumerator: 7 becomes 2 and -1 becomes 0.
template <typename Alignment>
Alignment alignmentOf(int64_t value) {
    return static_cast<Alignment>(std::clamp<int64_t>(value, 0, 2));
}

}  // namespace

LabelAttributedBMFontLoader* LabelAttributedBMFontLoader::create() {
    return engine::autoreleased(new (std::nothrow) LabelAttributedBMFontLoader());
}

engine::Node* LabelAttributedBMFontLoader::createNode(engine::Node*, engine::LayoutReader*) {
    return LabelAttributedBMFont::create();
}

bool LabelAttributedBMFontLoader::applyProperty(engine::Node* node, engine::Node* parent,
                                                const engine::PropertyRecord& property,
                                                engine::LayoutReader* reader) {
    auto* label = dynamic_cast<LabelAttributedBMFont*>(node);
    if (label == nullptr) {
        return engine::NodeLoader::applyProperty(node, parent, property, reader);
    }
    using engine::PropertyType;
    const engine::PropertyValue& value = property.value;
    const std::string& name = property.name;
    // "color" and "opacity" are the plain node loader's: it applies them through the label's own
    // setters, which recolour the letters.
    if (name == "blendFunc" && value.type == PropertyType::Blendmode) {
        label->setBlendFunc(blendFuncOf(value));
    } else if (name == "fntFile" && value.type == PropertyType::FntFile) {
        label->setBMFontFilePath(value.strings[0], engine::Vec2::ZERO);
    } else if (name == "string" && value.type == PropertyType::Text) {
        // The qualified call runs the base class's one-argument version directly, not the label's
        // two-argument form that can reset the reveal state.
        label->engine::Label::setString(value.strings[0]);
    } else if (name == "fontName" && value.type == PropertyType::FontTTF) {
        label->setSystemFontName(value.strings[0]);
    } else if (name == "fontSize" && value.type == PropertyType::FloatScale) {
        label->setSystemFontSize(fontSizeOf(value));
    } else if (name == "horizontalAlignment" && value.type == PropertyType::IntegerLabeled) {
        label->setHorizontalAlignment(alignmentOf<engine::TextHAlignment>(value.ints[0]));
    } else if (name == "verticalAlignment" && value.type == PropertyType::IntegerLabeled) {
        label->setVerticalAlignment(alignmentOf<engine::TextVAlignment>(value.ints[0]));
    } else if (name == "dimensions" && value.type == PropertyType::Size) {
        // The box is written in the units of a content size; the plain loader converts those into
        // design units (percentages of the parent, the resolution scale).
        engine::PropertyRecord asContentSize = property;
        // The plain loader picks its action by name, so a renamed copy is sent through it and the
        // converted size is read back from the label.
        asContentSize.name = "contentSize";
        engine::NodeLoader::applyProperty(label, parent, asContentSize, reader);
        const engine::Size box = label->getContentSize();
        label->setDimensions(box.width, box.height);
    } else {
        return engine::NodeLoader::applyProperty(node, parent, property, reader);
    }
    return true;
}
