#pragma once

#include "engine/layout/NodeLoader.h"

namespace engine {

// TrueType labels ("CCLabelTTF"): fontName (FontTTF: a font file of the package, or a system
// font name, which draws in the default system font), fontSize (FloatScale), dimensions (Size),
// horizontalAlignment and verticalAlignment (IntegerLabeled: 0 left/top, 1 centre, 2
// right/bottom), string (Text), blendFunc, and the plain node properties.
class LabelTTFLoader : public NodeLoader {
public:
    static LabelTTFLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    LabelTTFLoader() = default;
};

// Bitmap-font labels ("CCLabelBMFont"): fntFile (FntFile), string (Text), blendFunc, and the
// plain node properties.
class LabelBMFontLoader : public NodeLoader {
public:
    static LabelBMFontLoader* create();
    Node* createNode(Node* parent, LayoutReader* reader) override;
    bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                       LayoutReader* reader) override;

protected:
    LabelBMFontLoader() = default;
};

}  // namespace engine
