// engine/layout: compiled layouts (".ccbi", format version 5). Three layers:
//   - the document model (LayoutDocument.h): what one file holds, as plain values;
//   - CcbiDecoder / CcbiEncoder: bytes <-> document model, with full bounds checking on the way in;
//   - LayoutReader (this header) with the NodeLoaderLibrary and its NodeLoaders: document -> node
//     tree, with member and custom-property assignment, selector resolution, sub-layouts and the
//     AnimationManager that runs the document's timelines.
// Depends on engine/base, math, scene, actions, render, text and ui (the node kinds it builds),
// audio (the sounds of timelines) and storage (layout files and sprite sheets). The layout
// compiler (tools/ccbc) works on the document model only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/layout/LayoutDocument.h"
#include "engine/layout/SelectorResolver.h"
#include "engine/math/Size.h"

namespace engine {

class AnimationManager;
class MemberVariableAssigner;
class Node;
class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;
class Ref;
class SpriteFrame;

// Builds the node tree of a ".ccbi" layout. For every node record, in file order: the loader
// registered for its class makes the node (the first one is the document root); its keyframes go
// to the document's AnimationManager; its properties are applied (Mac-only ones skipped; percent
// and corner positions and sizes relative to the parent's content size, the root's to the
// parent size given here); a sub-layout placeholder is replaced by the sub-layout's root; its
// member assignment is reported to the document root or the owner and its custom properties to
// the node itself (see MemberVariableAssigner), each target asked first and the reader-wide
// assigner second; then its children are built and added in order, and it is told it is loaded
// (NodeLoaderListener). At the end the animation manager becomes the root's user object,
// callback keyframes are resolved (SelectorResolver) and the auto-play timeline starts.
//
// Any failure gives no node at all and one line on standard error naming the file and what went
// wrong: bytes that do not decode (with the offset), another format version, a class name with
// no loader, a sub-layout that is missing, names a path outside the resource folder, or includes
// itself. Nodes made before the failure are left to the autorelease pool.
//
// Sub-layout names (".ccb" becomes ".ccbi") are looked up under the root path in the resource
// folder, then beside the file that names them; a sub-layout is read by a fresh reader that
// shares this one's library, owner, assigner, resolver and listener.
//
// A reader may read several documents one after the other; main thread only.
class LayoutReader {
public:
    // `library` nullptr means the process-wide library (NodeLoaderLibrary::getInstance()). The
    // assigner, resolver and listener are reader-wide fallbacks (none by default); none of them
    // is owned.
    explicit LayoutReader(NodeLoaderLibrary* library = nullptr, MemberVariableAssigner* assigner = nullptr,
                          SelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    ~LayoutReader();
    LayoutReader(const LayoutReader&) = delete;
    LayoutReader& operator=(const LayoutReader&) = delete;

    // Folder (relative to the resource root, "" by default) that sub-layout names start from.
    void setRootPath(const std::string& rootPath) { m_rootPath = rootPath; }
    const std::string& getRootPath() const { return m_rootPath; }

    // Whether a file name from a layout stays inside the resource folder: relative, without "..".
    static bool isResourcePath(const std::string& path);

    // The scale of "scaled" positions, sizes and scales for every reader (default 1).
    static void setResolutionScale(float scale);
    static float getResolutionScale();

    // Builds the tree of the layout in `data`. `owner` (may be nullptr) receives owner members and
    // owner selectors; `parentSize` is the root's container. `fileName` names the layout in
    // messages and is where sub-layouts are looked for second. Returns the autoreleased root, or
    // nullptr on failure.
    Node* readNodeGraphFromData(const uint8_t* data, size_t size, Ref* owner, const Size& parentSize,
                                const std::string& fileName = "layout");
    // The same for a file read through FileUtils (relative paths under the resource root).
    Node* readNodeGraphFromFile(const std::string& path, Ref* owner, const Size& parentSize);
    // The same with the director's window size as the parent size.
    Node* readNodeGraphFromFile(const std::string& path, Ref* owner = nullptr);

    // The animation manager of the last document read (also the root's user object); nullptr
    // after a failure. Not retained by the reader beyond the next read.
    AnimationManager* getAnimationManager() const { return m_lastAnimationManager; }

    // --- For loaders, while a document is being read ---------------------------------------
    Ref* getOwner() const { return m_owner; }
    Node* getDocumentRoot() const { return m_documentRoot; }
    AnimationManager* getCurrentAnimationManager() const { return m_animationManager.get(); }
    const std::string& getFileName() const { return m_fileName; }
    // The content size of `parent`, or the root's container when `parent` is nullptr.
    Size getContainerSize(const Node* parent) const;
    // Reads the sub-layout `name` for a placeholder whose parent is `parent`; its root's custom
    // property names go to `declared`. On failure the whole read fails; returns nullptr then.
    Node* readSubLayout(const std::string& name, const Node* parent, std::set<std::string>* declared);
    // The handler of a Block or BlockCCControl value (selector name and target); empty (with one
    // line on standard error) when neither the target nor the reader-wide resolver knows it, or
    // when the value names no selector.
    MenuHandler resolveMenuItemSelector(const PropertyValue& block);
    ControlHandler resolveControlSelector(const PropertyValue& block);
    // The picture of a SpriteFrame value: with an empty sheet the frame names an image file
    // (loaded through the texture cache and kept in the sprite-frame cache under its name);
    // otherwise the frame is looked up by name in the sprite-frame cache, after loading the sheet
    // (SpriteSheet) the first time this reader or the readers of its sub-layouts meet it.
    // nullptr for an empty frame ("no picture"), and, with one line on standard error, for a
    // picture that cannot be found. Not retained for the caller.
    SpriteFrame* loadSpriteFrame(const PropertyValue& value);
    // Stops the read with a message (a loader that meets a value it cannot use).
    void fail(const std::string& message);
    bool hasFailed() const { return !m_error.empty(); }

private:
    Node* readDocument(const LayoutDocument& document, Ref* owner, const Size& parentSize);
    Node* buildNode(const NodeRecord& record, Node* parent);
    Node* replacePlaceholder(Node* placeholder);
    void assignMember(const NodeRecord& record, Node* node);
    void assignCustomProperty(Node* node, const PropertyRecord& property);
    void resolveCallbacks(const LayoutDocument& document);
    // The handler `resolve` gives for `selector` of `target`, asking the target (when it resolves
    // selectors) before the reader-wide resolver; empty, with one line on standard error naming
    // the `kind` of selector, when neither knows it, and empty without a line when there is no
    // selector or no such target.
    template <typename Handler>
    Handler resolveSelector(int64_t target, const std::string& selector, const char* kind,
                            Handler (SelectorResolver::*resolve)(Ref*, const std::string&));
    Ref* targetOf(int64_t target) const;
    void reportFailure();

    NodeLoaderLibrary* m_library;
    MemberVariableAssigner* m_assigner;
    SelectorResolver* m_resolver;
    NodeLoaderListener* m_listener;
    std::string m_rootPath;

    // The document being read.
    std::string m_fileName;
    Ref* m_owner = nullptr;
    Node* m_documentRoot = nullptr;
    RefPtr<AnimationManager> m_animationManager;  // while reading
    AnimationManager* m_lastAnimationManager = nullptr;
    Size m_rootContainer;
    std::string m_error;  // the first failure of the current read
    // Files being read, shared with the readers of sub-layouts (the top reader owns it).
    std::shared_ptr<std::vector<std::string>> m_loading;
    // Sprite sheets already loaded, shared with the readers of sub-layouts.
    std::shared_ptr<std::set<std::string>> m_loadedSheets;
    bool m_nested = false;  // a sub-layout reader: its caller reports failures
};

}  // namespace engine
