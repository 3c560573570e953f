/*
 * Turns layout bytes into a live node tree. The public reads meet in readNodeGraphFromData, which
 * decodes the bytes and passes the document to readDocument; that sets up an AnimationManager,
 * lets buildNode recurse through the node records, then resolves callbacks and starts the
 * auto-play timeline. Loaders call back into the reader for sub-layouts, pictures and selectors,
 * so the owner, container and manager must be in the members before buildNode runs. Failures go
 * through fail(), which keeps the first message; buildNode checks for it after the loader has
 * worked, and the outermost reader logs it.
 */
#include "engine/layout/LayoutReader.h"

#include <set>

#include "engine/base/Log.h"
#include "engine/layout/AnimationManager.h"
#include "engine/layout/CcbiDecoder.h"
#include "engine/layout/LayoutFileNode_internal.h"
#include "engine/layout/LayoutValue.h"
#include "engine/layout/MemberVariableAssigner.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/layout/NodeLoaderListener.h"
#include "engine/layout/SpriteSheet.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

// Handed to each document's animation manager when its read begins; setting it later does not by
// itself reach managers made before.
float g_resolutionScale = 1.0f;

// Sub-layouts may nest, but not without end.
constexpr size_t kMaxSubLayoutDepth = 16;

// Diagnostics about a layout file name it where the area stands: "layout menu.ccbi: ...".
std::string layoutArea(const std::string& fileName) {
    return "layout " + fileName;
}

const char* targetName(int64_t target) {
    return target == static_cast<int64_t>(TargetType::Owner) ? "owner" : "document root";
}

// Decides which properties a loader turned down are offered as custom properties; those of other
// types are dropped without a message.
bool isCustomPropertyType(PropertyType type) {
    return type == PropertyType::Integer || type == PropertyType::Float || type == PropertyType::Check ||
           type == PropertyType::String;
}

}  // namespace

// Walks the path segment by segment, with both kinds of slash as separators, so only a whole ".."
// segment is refused: "a/../b" fails at its second segment, while "a..b/c" passes.
bool LayoutReader::isResourcePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') {
        return false;
    }
    size_t start = 0;
    // The "<=" admits the empty segment after a trailing slash: for "a/" start reaches 2, the
    // size, where compare is still valid, and then 3, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

namespace {

// Keeps the slash so that a name can be appended directly: "menus/main.ccbi" gives "menus/", and
// "main.ccbi" gives "".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// A new reader starts with its own lists of open files and loaded sheets; readSubLayout swaps in
// the parent's lists for a nested one.
LayoutReader::LayoutReader(NodeLoaderLibrary* library, MemberVariableAssigner* assigner,
                           SelectorResolver* resolver, NodeLoaderListener* listener)
    : m_library(library ? library : NodeLoaderLibrary::getInstance()),
      m_assigner(assigner),
      m_resolver(resolver),
      m_listener(listener),
      m_loading(std::make_shared<std::vector<std::string>>()),
      m_loadedSheets(std::make_shared<std::set<std::string>>()) {}

LayoutReader::~LayoutReader() = default;

void LayoutReader::setResolutionScale(float scale) {
    g_resolutionScale = scale;
}

float LayoutReader::getResolutionScale() {
    return g_resolutionScale;
}

Size LayoutReader::getContainerSize(const Node* parent) const {
    return parent ? parent->getContentSize() : m_rootContainer;
}

// Later calls change nothing, so the message nearest the cause survives while the read unwinds.
// The text is also the failure flag: an empty message would not stop the read.
void LayoutReader::fail(const std::string& message) {
    if (m_error.empty()) {
        m_error = message;
    }
}

// A nested reader stays silent because readSubLayout copies its message into the parent's, which
// leaves one line for the whole read.
void LayoutReader::reportFailure() {
    if (!m_nested) {
        logMessage(LogLevel::Error, layoutArea(m_fileName), m_error);
    }
}

Node* LayoutReader::readNodeGraphFromFile(const std::string& path, Ref* owner) {
    return readNodeGraphFromFile(path, owner, Director::getInstance()->getWinSize());
}

Node* LayoutReader::readNodeGraphFromFile(const std::string& path, Ref* owner, const Size& parentSize) {
    std::string data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.empty()) {
        m_fileName = path;
        // The message of an earlier read must go first, or fail() would keep it and report the
        // wrong cause.
        m_error.clear();
        fail("the file is missing or empty");
        reportFailure();
        return nullptr;
    }
    return readNodeGraphFromData(reinterpret_cast<const uint8_t*>(data.data()), data.size(), owner,
                                 parentSize, path);
}

Node* LayoutReader::readNodeGraphFromData(const uint8_t* data, size_t size, Ref* owner,
                                          const Size& parentSize, const std::string& fileName) {
    m_fileName = fileName;
    m_error.clear();
    m_lastAnimationManager = nullptr;
    LayoutDocument document;
    LayoutError error;
    if (!CcbiDecoder::decode(data, size, &document, &error)) {
        fail(error.describe());
        reportFailure();
        return nullptr;
    }
    // The name is listed only while its tree is being built and comes off after a failure too, so
    // a layout may appear twice side by side but not inside itself.
    m_loading->push_back(fileName);
    Node* root = readDocument(document, owner, parentSize);
    m_loading->pop_back();
    if (!root) {
        reportFailure();
    }
    return root;
}

Node* LayoutReader::readDocument(const LayoutDocument& document, Ref* owner, const Size& parentSize) {
    m_owner = owner;
    m_documentRoot = nullptr;
    m_rootContainer = parentSize;
    m_animationManager.reset(AnimationManager::create());
    if (!m_animationManager) {
        fail("out of memory");
        return nullptr;
    }
    m_animationManager->setRootContainerSize(parentSize);
    m_animationManager->setResolutionScale(g_resolutionScale);
    m_animationManager->setSequences(document.timelines);
    m_animationManager->setAutoPlaySequenceId(document.autoPlaySequenceId);

    Node* root = buildNode(document.root, nullptr);
    // Both are checked: a recorded message voids the tree even if buildNode returned a node.
    if (!root || hasFailed()) {
        return nullptr;
    }
    m_animationManager->setRootNode(root);
    root->setUserObject(m_animationManager.get());
    // Comes after buildNode, when replacePlaceholder can no longer change the document root, and
    // before auto-play, so that the timeline starts with its handlers set.
    resolveCallbacks(document);
    m_lastAnimationManager = m_animationManager.get();
    // An id of -1 means that no timeline starts by itself.
    if (document.autoPlaySequenceId != -1) {
        m_animationManager->runAnimationsForSequenceIdTweenDuration(document.autoPlaySequenceId, 0.0f);
    }
    return root;
}

// Works depth first. A node has its properties, member assignment and custom values before its
// children are built, so children sized relative to it see its final content size. Listeners are
// told after the children are added, hence innermost nodes first.
Node* LayoutReader::buildNode(const NodeRecord& record, Node* parent) {
    NodeLoader* loader = m_library->getNodeLoader(record.className);
    if (!loader) {
        fail("no loader is registered for the class \"" + record.className + "\"");
        return nullptr;
    }
    Node* node = loader->createNode(parent, this);
    if (!node) {
        fail("the loader of \"" + record.className + "\" made no node");
        return nullptr;
    }
    // Set before any property is applied, so that a loader resolving a selector on this very node
    // already finds the document root.
    if (!m_documentRoot) {
        m_documentRoot = node;
    }

    std::set<std::string> animated;
    bool hasKeyframes = false;
    for (const NodeTimeline& timeline : record.timelines) {
        for (const AnimatedProperty& property : timeline.properties) {
            animated.insert(property.name);
            hasKeyframes = true;
        }
    }
    if (hasKeyframes) {
        m_animationManager->addNode(node, record.timelines);
        // Pictures of sprite-frame keyframes are loaded now, so that playing finds them cached.
        for (const NodeTimeline& timeline : record.timelines) {
            for (const AnimatedProperty& property : timeline.properties) {
                if (property.type == PropertyType::SpriteFrame) {
                    for (const Keyframe& keyframe : property.keyframes) {
                        // The result is ignored: a picture that cannot be found does not stop the
                        // read.
                        loadSpriteFrame(keyframe.value);
                    }
                }
            }
        }
    }

    std::vector<const PropertyRecord*> custom;
    for (const PropertyRecord& property : record.properties) {
        // Skipped ahead of the other steps, so a Mac-only value is neither applied, nor kept as a
        // base value, nor offered as a custom property.
        if (property.platform == Platform::Mac) {
            continue;
        }
        if (animated.count(property.name)) {
            m_animationManager->setBaseValue(node, property.name, property.value);
        }
        // False means the loader does not know the property; a simple value is then kept for the
        // assigners instead of being lost.
        if (!loader->applyProperty(node, parent, property, this) &&
            isCustomPropertyType(property.value.type)) {
            custom.push_back(&property);
        }
        if (hasFailed()) {
            return nullptr;
        }
    }
    loader->finishProperties(node, parent, this);
    if (hasFailed()) {
        return nullptr;
    }
    // Appended after the leftovers, so if a name occurs in both lists, the value from
    // customProperties is assigned last.
    for (const PropertyRecord& property : record.customProperties) {
        custom.push_back(&property);
    }

    // Tested now because node is about to become the sub-layout's root, and the listener step at
    // the end still needs the answer.
    bool placeholder = dynamic_cast<LayoutFileNode*>(node) != nullptr;
    if (placeholder) {
        auto* file = static_cast<LayoutFileNode*>(node);
        node = replacePlaceholder(file);
        if (!node) {
            return nullptr;
        }
        // Only the names the sub-layout's root declared are passed on to it.
        for (const PropertyRecord* property : custom) {
            // The sub-layout's own reader has already assigned the values from its file, so the
            // including document's value arrives later and can override them.
            if (file->getDeclaredCustomProperties().count(property->name)) {
                assignCustomProperty(node, *property);
            }
        }
        assignMember(record, node);
    } else {
        assignMember(record, node);
        for (const PropertyRecord* property : custom) {
            assignCustomProperty(node, *property);
        }
    }

    // After a replacement node is the sub-layout's root, so children recorded under the
    // placeholder are added to that root.
    for (const NodeRecord& childRecord : record.children) {
        Node* child = buildNode(childRecord, node);
        if (!child) {
            return nullptr;
        }
        node->addChild(child);
    }

    // A sub-layout's root was told by its own reader already.
    if (!placeholder) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node)) {
            listener->onNodeLoaded(node, loader);
        }
        if (m_listener) {
            m_listener->onNodeLoaded(node, loader);
        }
    }
    return node;
}

Node* LayoutReader::replacePlaceholder(Node* placeholder) {
    Node* root = static_cast<LayoutFileNode*>(placeholder)->getLoadedRoot();
    // A failed load has already stopped buildNode, so a null root here means that no "ccbFile"
    // property was applied.
    if (!root) {
        fail("the sub-layout node has no \"ccbFile\"");
        return nullptr;
    }
    root->setPosition(placeholder->getPosition());
    root->setRotation(placeholder->getRotation());
    root->setScaleX(placeholder->getScaleX());
    root->setScaleY(placeholder->getScaleY());
    root->setTag(placeholder->getTag());
    // Visibility is not taken from the placeholder: a hidden one still gives a visible root.
    root->setVisible(true);
    // Keyframes and base values were registered for the placeholder, which never enters the tree,
    // so they have to follow the root.
    m_animationManager->moveNode(placeholder, root);
    // If the document's first node is itself a sub-layout, document-root members and selectors
    // must reach the real root.
    if (m_documentRoot == placeholder) {
        m_documentRoot = root;
    }
    return root;
}

Node* LayoutReader::readSubLayout(const std::string& name, const Node* parent,
                                  std::set<std::string>* declared) {
    std::string path = name;
    // "menu.ccb" becomes "menu.ccbi"; a name already ending in ".ccbi" has "ccbi" as its last four
    // characters and stays as it is.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ccb") == 0) {
        path += "i";
    }
    if (!isResourcePath(path)) {
        fail("the sub-layout \"" + name + "\" lies outside the resource folder");
        return nullptr;
    }
    FileUtils* files = FileUtils::getInstance();
    // The two parts are joined without a separator, so a root path needs its own trailing slash:
    // "ui/" and "menu.ccbi" give "ui/menu.ccbi".
    std::string found = m_rootPath + path;
    if (!files->isFileExist(found)) {
        std::string beside = folderOf(m_fileName) + path;
        if (!files->isFileExist(beside)) {
            fail("the sub-layout \"" + name + "\" is missing");
            return nullptr;
        }
        found = beside;
    }
    std::string fullPath = files->fullPathForFilename(found);
    // Full paths are compared because one file can be reached by different names, from the root
    // path or from beside the including file.
    for (const std::string& loading : *m_loading) {
        if (files->fullPathForFilename(loading) == fullPath) {
            fail("the sub-layout \"" + name + "\" includes itself");
            return nullptr;
        }
    }
    // The list includes the outermost document, so 16 files may be open at once and a seventeenth
    // is refused.
    if (m_loading->size() >= kMaxSubLayoutDepth) {
        fail("sub-layouts nested deeper than " + std::to_string(kMaxSubLayoutDepth));
        return nullptr;
    }
    std::string data = files->getDataFromFile(found);

    // A separate reader keeps this document's root, manager and container untouched while the
    // nested one is built. Sharing the open-file list is what lets the checks above see the whole
    // chain.
    LayoutReader reader(m_library, m_assigner, m_resolver, m_listener);
    reader.m_rootPath = m_rootPath;
    reader.m_loading = m_loading;
    reader.m_loadedSheets = m_loadedSheets;
    reader.m_nested = true;
    // The owner is passed on, but the nested reader sets its own document root, so document-root
    // targets inside the sub-layout refer to the sub-layout.
    Node* root = reader.readNodeGraphFromData(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                              m_owner, getContainerSize(parent), found);
    if (!root) {
        // Each level adds its prefix: if a includes b and b includes a broken c, the line reads
        // "sub-layout b.ccbi: sub-layout c.ccbi: ...".
        fail("sub-layout " + found + ": " + reader.m_error);
        return nullptr;
    }
    if (declared) {
        // The nested reader does not keep its document, so the same bytes are decoded again just
        // to collect the names declared on the root record.
        LayoutDocument document;
        if (CcbiDecoder::decode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &document,
                                nullptr)) {
            for (const PropertyRecord& property : document.root.customProperties) {
                declared->insert(property.name);
            }
        }
    }
    return root;
}

SpriteFrame* LayoutReader::loadSpriteFrame(const PropertyValue& value) {
    const std::string& sheet = value.strings[0];
    const std::string& frame = value.strings[1];
    if (frame.empty()) {
        return nullptr;
    }
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // The cache is asked by frame name alone: a cached frame of that name is returned whatever
    // sheet the value names.
    if (SpriteFrame* cached = frames->getSpriteFrameByName(frame)) {
        return cached;
    }
    if (!sheet.empty()) {
        if (!isResourcePath(sheet)) {
            logWarning(layoutArea(m_fileName).c_str(), "the sheet \"%s\" lies outside the resource folder",
                       sheet.c_str());
            return nullptr;
        }
        // A sheet that cannot be read has said so once; it is not tried again by this reader.
        if (m_loadedSheets->insert(sheet).second && SpriteSheet::load(sheet)) {
            if (SpriteFrame* loaded = frames->getSpriteFrameByName(frame)) {
                return loaded;
            }
        }
        logWarning(layoutArea(m_fileName).c_str(), "the sheet \"%s\" has no frame \"%s\"", sheet.c_str(),
                   frame.c_str());
        return nullptr;
    }
    if (!isResourcePath(frame)) {
        logWarning(layoutArea(m_fileName).c_str(), "the picture \"%s\" lies outside the resource folder",
                   frame.c_str());
        return nullptr;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(frame);  // names the file when it fails
    if (!texture) {
        return nullptr;
    }
    // The frame covers the whole picture: a 64 by 32 texture gives a rectangle at the origin of 64
    // by 32.
    SpriteFrame* picture =
        SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
    frames->addSpriteFrame(picture, frame);
    return picture;
}

// Gives nullptr for a target of None and for an owner that was not supplied; callers treat both as
// nothing to do.
Ref* LayoutReader::targetOf(int64_t target) const {
    if (target == static_cast<int64_t>(TargetType::DocumentRoot)) {
        return m_documentRoot;
    }
    if (target == static_cast<int64_t>(TargetType::Owner)) {
        return m_owner;
    }
    return nullptr;
}

void LayoutReader::assignMember(const NodeRecord& record, Node* node) {
    // Published files carry member types with empty names: no assignment.
    if (record.memberType == TargetType::None || record.memberName.empty()) {
        return;
    }
    Ref* target = targetOf(static_cast<int64_t>(record.memberType));
    // Without a target even the reader-wide assigner is not asked, so owner members are skipped
    // silently when the read has no owner.
    if (!target) {
        return;
    }
    if (auto* assigner = dynamic_cast<MemberVariableAssigner*>(target)) {
        // True ends the search. A target that declines, or is no assigner at all, leaves the
        // member to the reader-wide assigner, whose answer is not checked.
        if (assigner->onAssignLayoutMember(target, record.memberName, node)) {
            return;
        }
    }
    if (m_assigner) {
        m_assigner->onAssignLayoutMember(target, record.memberName, node);
    }
}

void LayoutReader::assignCustomProperty(Node* node, const PropertyRecord& property) {
    LayoutValue value;
    if (!LayoutValue::fromProperty(property.value, &value)) {
        return;  // custom properties are Integer, Float, Check or String
    }
    if (auto* assigner = dynamic_cast<MemberVariableAssigner*>(node)) {
        if (assigner->onAssignLayoutCustomProperty(node, property.name, value)) {
            return;
        }
    }
    if (m_assigner) {
        m_assigner->onAssignLayoutCustomProperty(node, property.name, value);
    }
}

// One lookup serves the menu, control and callback handlers: the member pointer picks the resolver
// method, and Handler is deduced from it.
template <typename Handler>
Handler LayoutReader::resolveSelector(int64_t target, const std::string& selector, const char* kind,
                                      Handler (SelectorResolver::*resolve)(Ref*, const std::string&)) {
    Ref* object = targetOf(target);
    if (selector.empty() || !object) {
        return {};
    }
    Handler handler;
    if (auto* resolver = dynamic_cast<SelectorResolver*>(object)) {
        handler = (resolver->*resolve)(object, selector);
    }
    if (!handler && m_resolver) {
        // The fallback still receives the target object, so one resolver can tell apart equal
        // selector names on different targets.
        handler = (m_resolver->*resolve)(object, selector);
    }
    if (!handler) {
        logWarning(layoutArea(m_fileName).c_str(), "%s \"%s\" of the %s is not resolved", kind,
                   selector.c_str(), targetName(target));
    }
    return handler;
}

MenuHandler LayoutReader::resolveMenuItemSelector(const PropertyValue& block) {
    return resolveSelector(block.ints[0], block.strings[0], "menu selector",
                           &SelectorResolver::onResolveMenuItemSelector);
}

ControlHandler LayoutReader::resolveControlSelector(const PropertyValue& block) {
    return resolveSelector(block.ints[0], block.strings[0], "control selector",
                           &SelectorResolver::onResolveControlSelector);
}

void LayoutReader::resolveCallbacks(const LayoutDocument& document) {
    for (const Timeline& timeline : document.timelines) {
        for (size_t index = 0; index < timeline.callbacks.size(); ++index) {
            const CallbackKeyframe& callback = timeline.callbacks[index];
            // The handler is stored under the sequence id and the callback's position in the
            // file's list. Unresolved entries still count: if the first of three fails, the others
            // keep indexes 1 and 2.
            CallFuncHandler handler =
                resolveSelector(static_cast<int64_t>(callback.target), callback.name, "callback",
                                &SelectorResolver::onResolveCallFuncSelector);
            if (handler) {
                m_animationManager->setCallbackHandler(timeline.sequenceId, index, std::move(handler));
            }
        }
    }
}

}  // namespace engine
