/*
 * Builds controls, sliders, buttons and edit boxes from layout records. createNode makes a bare
 * node, and applyProperty handles one record for such a node: it downcasts the node, matches the
 * record's name and value type together, and calls the fitting setter. A result of true means the
 * record was consumed. Anything unmatched goes to the base loader, so slider, button and edit box
 * records pass through ControlLoader and from there to NodeLoader. The classes add no fields of
 * their own; what a record sets is kept in the node.
 */
#include "engine/layout/ControlLoader.h"

#include <algorithm>
#include <new>

#include "engine/layout/LayoutReader.h"
#include "engine/layout/LayoutUnits_internal.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/EditBox.h"

namespace engine {

namespace {

// Needs a Color3 value: its shape puts three single bytes in ints[0] to ints[2], so the narrowing
// loses nothing. Callers check the type first.
Color3B colorOf(const PropertyValue& value) {
    return Color3B(static_cast<uint8_t>(value.ints[0]), static_cast<uint8_t>(value.ints[1]),
                   static_cast<uint8_t>(value.ints[2]));
}

}  // namespace

ControlLoader* ControlLoader::create() {
    // With nothrow, a failed allocation gives a null pointer instead of an exception, and that
    // null is what autoreleased receives.
    return autoreleased(new (std::nothrow) ControlLoader());
}

Node* ControlLoader::createNode(Node*, LayoutReader*) {
    return Control::create();
}

bool ControlLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                  LayoutReader* reader) {
    auto* control = dynamic_cast<Control*>(node);
    const PropertyValue& value = property.value;
    if (control) {
        if (value.type == PropertyType::Check && property.name == "enabled") {
            control->setEnabled(value.ints[0] != 0);
            return true;
        }
        if (value.type == PropertyType::Check && property.name == "selected") {
            control->setSelected(value.ints[0] != 0);
            return true;
        }
        if (value.type == PropertyType::BlockCCControl && property.name == "ccControl") {
            // A BlockCCControl value stores its target in ints[0] and its event mask in ints[1].
            // The clamp comes before the narrowing to int, so a huge number cannot wrap. It limits
            // the number as a whole and does not mask bits: anything above kAllControlEvents
            // becomes kAllControlEvents.
            int events = static_cast<int>(std::clamp<int64_t>(value.ints[1], 0, kAllControlEvents));
            // A selector that resolves to an empty handler registers nothing, but the record still
            // counts as consumed and NodeLoader does not see it.
            if (ControlHandler handler = reader->resolveControlSelector(value)) {
                control->addTargetWithActionForControlEvents(nullptr, std::move(handler), events);
            }
            return true;
        }
    }
    return NodeLoader::applyProperty(node, parent, property, reader);
}

ControlSliderLoader* ControlSliderLoader::create() {
    return autoreleased(new (std::nothrow) ControlSliderLoader());
}

Node* ControlSliderLoader::createNode(Node*, LayoutReader*) {
    return ControlSlider::create();
}

bool ControlSliderLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                        LayoutReader* reader) {
    auto* slider = dynamic_cast<ControlSlider*>(node);
    if (slider && property.value.type == PropertyType::SpriteFrame) {
        const std::string& name = property.name;
        // The names are tested before the frame is loaded, so a SpriteFrame record meant for a
        // base loader does not cause a load here.
        if (name == "backgroundSpriteFrame" || name == "progressSpriteFrame" || name == "thumbSpriteFrame") {
            SpriteFrame* frame = reader->loadSpriteFrame(property.value);
            if (name == "backgroundSpriteFrame") {
                // Without a frame the slider keeps the background it has. The progress and thumb
                // setters below are called either way, with a null sprite when there is no frame.
                if (frame) {
                    slider->setBackgroundSprite(Sprite::createWithSpriteFrame(frame));
                }
            } else {
                Sprite* sprite = frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
                name == "progressSpriteFrame" ? slider->setProgressSprite(sprite)
                                              : slider->setThumbSprite(sprite);
            }
            return true;
        }
    }
    return ControlLoader::applyProperty(node, parent, property, reader);
}

ControlButtonLoader* ControlButtonLoader::create() {
    return autoreleased(new (std::nothrow) ControlButtonLoader());
}

Node* ControlButtonLoader::createNode(Node*, LayoutReader*) {
    return ControlButton::create();
}

bool ControlButtonLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                        LayoutReader* reader) {
    auto* button = dynamic_cast<ControlButton*>(node);
    const PropertyValue& value = property.value;
    // Any other kind of node skips the suffix parsing and gets only the control and node
    // properties.
    if (!button) {
        return ControlLoader::applyProperty(node, parent, property, reader);
    }
    // State-suffixed names: "title|1" is the normal state's title.
    std::string name = property.name;
    ControlButton::State state = ControlButton::State::Normal;
    size_t bar = name.find('|');
    // Splits at the first bar: "titleColor|3" becomes "titleColor" with state Disabled. A name
    // without a bar keeps the Normal state set above, so "title" and "title|1" do the same.
    if (bar != std::string::npos) {
        // The suffix has to be copied out before resize drops it from the name.
        std::string suffix = name.substr(bar + 1);
        name.resize(bar);
        if (suffix == "2") {
            state = ControlButton::State::Highlighted;
        } else if (suffix == "3") {
            state = ControlButton::State::Disabled;
        } else if (suffix != "1") {
            // An unknown suffix, as in "title|4" or "title|2|3", is not treated as a normal-state
            // property; the whole record goes to the base loader.
            return ControlLoader::applyProperty(node, parent, property, reader);
        }
    }
    if (name == "title" && value.type == PropertyType::String) {
        button->setTitleForState(value.strings[0], state);
        return true;
    }
    if (name == "titleTTF" && value.type == PropertyType::FontTTF) {
        button->setTitleTTFForState(value.strings[0], state);
        return true;
    }
    if (name == "titleTTFSize" && value.type == PropertyType::FloatScale) {
        button->setTitleTTFSizeForState(fontSizeOf(value), state);
        return true;
    }
    if (name == "titleColor" && value.type == PropertyType::Color3) {
        button->setTitleColorForState(colorOf(value), state);
        return true;
    }
    if (name == "backgroundSpriteFrame" && value.type == PropertyType::SpriteFrame) {
        button->setBackgroundSpriteFrameForState(reader->loadSpriteFrame(value), state);
        return true;
    }
    // These properties belong to the button as a whole, so they match only without a suffix:
    // "zoomOnTouchDown|1" falls through to the base loader.
    if (bar == std::string::npos) {
        if (name == "labelAnchorPoint" && value.type == PropertyType::Point) {
            button->setLabelAnchorPoint(Vec2(value.floats[0], value.floats[1]));
            return true;
        }
        if (name == "preferedSize" && value.type == PropertyType::Size) {
            // A Size value holds width and height in floats and its size type in ints[0]. The type
            // is resolved against the parent's container size and the resolution scale, so the
            // parent passed in matters here.
            button->setPreferredSize(LayoutUnits::size(value.floats[0], value.floats[1], value.ints[0],
                                                       reader->getContainerSize(parent),
                                                       LayoutReader::getResolutionScale()));
            return true;
        }
        if (name == "zoomOnTouchDown" && value.type == PropertyType::Check) {
            button->setZoomOnTouchDown(value.ints[0] != 0);
            return true;
        }
    }
    // Also reached when a name matched but its value type did not, for example "title" with a Text
    // value.
    return ControlLoader::applyProperty(node, parent, property, reader);
}

EditBoxLoader* EditBoxLoader::create() {
    return autoreleased(new (std::nothrow) EditBoxLoader());
}

Node* EditBoxLoader::createNode(Node*, LayoutReader*) {
    // The box starts with a 200 by 40 size and an empty Scale9Sprite, which gives a later
    // backgroundSpriteFrame record a background to put its frame into.
    return EditBox::create(Size(200, 40), Scale9Sprite::create());
}

bool EditBoxLoader::applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                                  LayoutReader* reader) {
    auto* box = dynamic_cast<EditBox*>(node);
    const PropertyValue& value = property.value;
    const std::string& name = property.name;
    if (box) {
        // Selects by value type first and by name second. A break means the name was not known for
        // that type, and the record continues to ControlLoader below.
        switch (value.type) {
            case PropertyType::SpriteFrame:
                if (name == "backgroundSpriteFrame") {
                    SpriteFrame* frame = reader->loadSpriteFrame(value);
                    // Without a frame or a background the box stays as it is, and the record is
                    // still consumed.
                    if (frame && box->getBackground()) {
                        box->getBackground()->setSpriteFrame(frame);
                        // Sets the box to the size it already has, because contentSize also sizes
                        // the background, which has just been given a new frame.
                        box->setContentSize(box->getContentSize());
                    }
                    return true;
                }
                break;
            case PropertyType::FontTTF:
                if (name == "fontName") {
                    // setFont takes name and size together, so the label's present size is handed
                    // back in and only the name changes.
                    box->setFont(value.strings[0], box->getLabel()->getSystemFontSize());
                    return true;
                }
                break;
            case PropertyType::FloatScale:
                if (name == "fontSize") {
                    box->setFontSize(fontSizeOf(value));
                    return true;
                }
                break;
            case PropertyType::Color3:
                if (name == "fontColor" || name == "placeholderFontColor") {
                    name == "fontColor" ? box->setFontColor(colorOf(value))
                                        : box->setPlaceholderFontColor(colorOf(value));
                    return true;
                }
                break;
            // Both types store their one string in strings[0], so they can share the code.
            case PropertyType::String:
            case PropertyType::Text:
                if (name == "placeholder") {
                    box->setPlaceHolder(value.strings[0]);
                    return true;
                }
                if (name == "text") {
                    box->setText(value.strings[0]);
                    return true;
                }
                break;
            case PropertyType::Integer:
                if (name == "maxLength") {
                    // Limits the length to 0 to 1048576 before narrowing to int: -5 becomes 0, and
                    // a value beyond the int range becomes 1048576.
                    box->setMaxLength(static_cast<int>(std::clamp<int64_t>(value.ints[0], 0, 1 << 20)));
                    return true;
                }
                break;
            case PropertyType::IntegerLabeled:
                // The stored number is a signed integer of any size, so each cast to an enum is
                // preceded by a clamp to that setting's own range. A returnType of 9 becomes 5 and
                // one of -1 becomes 0. Widen the matching upper limit if an enum gains a value.
                if (name == "returnType") {
                    box->setReturnType(
                        static_cast<EditBox::KeyboardReturnType>(std::clamp<int64_t>(value.ints[0], 0, 5)));
                    return true;
                }
                if (name == "inputMode") {
                    box->setInputMode(
                        static_cast<EditBox::InputMode>(std::clamp<int64_t>(value.ints[0], 0, 6)));
                    return true;
                }
                if (name == "inputFlag") {
                    box->setInputFlag(
                        static_cast<EditBox::InputFlag>(std::clamp<int64_t>(value.ints[0], 0, 4)));
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return ControlLoader::applyProperty(node, parent, property, reader);
}

}  // namespace engine
