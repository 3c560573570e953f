#pragma once

#include "engine/layout/NodeLoader.h"

// The layout loader of "LabelAttributedBMFont": makes a label with no pages (nothing revealed,
// no touch listener) and applies "color", "opacity", "blendFunc", "fntFile" (image offset zero),
// "string" (shown as it stands), "fontName", "fontSize", "horizontalAlignment",
// "verticalAlignment" (each keeping the other) and "dimensions"; every other property goes to the
// plain node loader. A font file that cannot be used leaves the label without letters (the engine
// names the file in a diagnostic line). Main thread only.
class LabelAttributedBMFontLoader : public engine::NodeLoader {
public:
    // Autoreleased; null when memory is short.
    static LabelAttributedBMFontLoader* create();

    engine::Node* createNode(engine::Node* parent, engine::LayoutReader* reader) override;
    bool applyProperty(engine::Node* node, engine::Node* parent, const engine::PropertyRecord& property,
                       engine::LayoutReader* reader) override;

protected:
    LabelAttributedBMFontLoader() = default;
};
