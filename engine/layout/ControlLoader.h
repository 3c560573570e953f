#pragma once

#include "engine/layout/NodeLoader.h"

namespace engine {

// Controls ("CCControl"): enabled, selected (Check) and ccControl (BlockCCControl: the selector
// is resolved through the reader and registered for the value's event mask), and the plain node
// properties. The base of every control loader.
class ControlLoader : public NodeLoader {
public:
    static ControlLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    ControlLoader() = default;
};

// Sliders ("CCControlSlider"): backgroundSpriteFrame (only when it names a frame),
// progressSpriteFrame and thumbSpriteFrame (SpriteFrame) give the slider its pictures; the rest
// goes to the control loader.
class ControlSliderLoader : public ControlLoader {
public:
    static ControlSliderLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    ControlSliderLoader() = default;
};

// Push buttons ("CCControlButton"): per state n (1 normal, 2 highlighted, 3 disabled)
// title|n (String), titleTTF|n (FontTTF), titleTTFSize|n (FloatScale), titleColor|n (Color3) and
// backgroundSpriteFrame|n (SpriteFrame); labelAnchorPoint (Point), preferedSize (Size, the
// editor's spelling), zoomOnTouchDown (Check), and the control properties.
class ControlButtonLoader : public ControlLoader {
public:
    static ControlButtonLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    ControlButtonLoader() = default;
};

// Edit boxes ("CCEditBox"): backgroundSpriteFrame (SpriteFrame), fontName (FontTTF), fontSize
// (FloatScale), fontColor, placeholderFontColor (Color3), placeholder (String), text (String or
// Text), maxLength (Integer), returnType, inputMode, inputFlag (IntegerLabeled), and the control
// properties; contentSize sizes the box and its background.
class EditBoxLoader : public ControlLoader {
public:
    static EditBoxLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    EditBoxLoader() = default;
};

}  // namespace engine
