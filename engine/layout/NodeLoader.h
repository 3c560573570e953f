#pragma once

#include <new>
#include <string>

#include "engine/base/Ref.h"
#include "engine/layout/LayoutDocument.h"
#include "engine/render/BlendFunc.h"

namespace engine {

class LayoutReader;
class Node;

// Makes the nodes of one class of a layout and applies their properties. A loader knows the
// properties of its own node kind and hands every other one to the loader it extends, ending with
// this one, which knows the properties every node has: position, contentSize, anchorPoint, scale
// (ScaleLock), rotation, skew, opacity, color, tag, visible and ignoreAnchorPointForPosition. A property no
// loader knows is ignored, except that Integer, Float, Check and String ones become custom properties of the
// node (LayoutReader). A game class registers a loader that extends the loader of its base kind (see
// GenericNodeLoader) under its class name in a NodeLoaderLibrary.
//
// Loaders are shared (a library holds one reference) and keep no state between nodes; main
// thread only.
class NodeLoader : public Ref {
public:
    // The loader of plain nodes; autoreleased.
    static NodeLoader* create();

    // A new node of this kind, autoreleased, or nullptr on failure. `parent` is the node it will
    // be added to (nullptr for a document root).
    virtual Node* createNode(Node* parent, LayoutReader* reader);
    // Applies one property of `node` (Mac-only properties never get here). Returns false when
    // neither this loader nor the ones it extends know the property.
    virtual bool applyProperty(Node* node, Node* parent, const PropertyRecord& property,
                               LayoutReader* reader);
    // Called once all properties of `node` are applied, before its bindings are reported (for
    // values that depend on several properties). The default does nothing.
    virtual void finishProperties(Node* node, Node* parent, LayoutReader* reader);

    // Sets a timeline-driven property by its name (position, scale, rotation, skew, opacity, color,
    // visible, displayFrame) from a value in design units; other names are ignored.
    static void applyAnimatedValue(Node* node, const std::string& name, const PropertyValue& value);

protected:
    NodeLoader() = default;

    // The blend function of a Blendmode value. The editor's normal blending (source alpha, one
    // minus source alpha) becomes the engine's, whose textures carry premultiplied alpha.
    static BlendFunc blendFuncOf(const PropertyValue& value);
    // The font size of a FloatScale value in points, kept within 1..kMaxFontSize so that a damaged
    // file cannot make the glyph atlas render letters of any size.
    static float fontSizeOf(const PropertyValue& value);
    static constexpr float kMaxFontSize = 512.0f;
};

// A loader that makes a `NodeClass` with NodeClass::create() and otherwise behaves as
// `BaseLoader`: how a game class that extends an engine node kind gets its loader, e.g.
//   library->registerNodeLoader("KRButton", GenericNodeLoader<KRButton>::create());
//   library->registerNodeLoader("MyLabel", GenericNodeLoader<MyLabel, LabelTTFLoader>::create());
template <typename NodeClass, typename BaseLoader = NodeLoader>
class GenericNodeLoader : public BaseLoader {
public:
    static GenericNodeLoader* create() { return autoreleased(new (std::nothrow) GenericNodeLoader()); }
    Node* createNode([[maybe_unused]] Node* parent, [[maybe_unused]] LayoutReader* reader) override {
        return NodeClass::create();
    }

protected:
    GenericNodeLoader() = default;
};

}  // namespace engine
