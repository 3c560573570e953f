/*
 * Maps class names to shared loaders and owns the process-wide instance of that map. The first
 * getInstance() creates the library and fills it with the engine's loaders, while a library
 * constructed directly starts empty until registerDefaultNodeLoaders() or single registrations
 * fill it. The map's references keep the loaders alive; replacing, unregistering or purging gives
 * those references up.
 */
#include "engine/layout/NodeLoaderLibrary.h"

#include "engine/layout/ControlLoader.h"
#include "engine/layout/LabelLoader_internal.h"
#include "engine/layout/LayerColorLoader_internal.h"
#include "engine/layout/LayerLoader.h"
#include "engine/layout/LayoutFileLoader.h"
#include "engine/layout/MenuLoader.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/Scale9SpriteLoader_internal.h"
#include "engine/layout/ScrollViewLoader.h"
#include "engine/layout/SpriteLoader_internal.h"

namespace engine {

namespace {

// Created lazily and without a lock, which is why access has to stay on one thread.
NodeLoaderLibrary* g_instance = nullptr;

}  // namespace

NodeLoaderLibrary::~NodeLoaderLibrary() {
    purge();
}

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    if (!g_instance) {
        g_instance = new NodeLoaderLibrary();
        g_instance->registerDefaultNodeLoaders();
    }
    return g_instance;
}

void NodeLoaderLibrary::destroyInstance() {
    delete g_instance;
    // Reset so that the next getInstance() builds a new library instead of returning the deleted
    // one. Pointers obtained earlier are invalid from here on, and calling this twice is harmless.
    g_instance = nullptr;
}

// The create() functions return autoreleased loaders, so the reference taken by the map is what
// keeps them. Calling this again puts fresh loaders under these names, also over a game's own
// replacements.
void NodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("CCNode", NodeLoader::create());
    registerNodeLoader("CCLayer", LayerLoader::create());
    registerNodeLoader("CCLayerColor", LayerColorLoader::create());
    registerNodeLoader("CCLayerGradient", LayerGradientLoader::create());
    registerNodeLoader("CCSprite", SpriteLoader::create());
    registerNodeLoader("CCScale9Sprite", Scale9SpriteLoader::create());
    registerNodeLoader("CCLabelTTF", LabelTTFLoader::create());
    registerNodeLoader("CCLabelBMFont", LabelBMFontLoader::create());
    registerNodeLoader("CCBFile", LayoutFileLoader::create());
    registerNodeLoader("CCScrollView", ScrollViewLoader::create());
    registerNodeLoader("CCControl", ControlLoader::create());
    registerNodeLoader("CCControlSlider", ControlSliderLoader::create());
    registerNodeLoader("CCControlButton", ControlButtonLoader::create());
    registerNodeLoader("CCEditBox", EditBoxLoader::create());
    registerNodeLoader("CCMenu", MenuLoader::create());
    registerNodeLoader("CCMenuItem", MenuItemLoader::create());
    registerNodeLoader("CCMenuItemImage", MenuItemImageLoader::create());
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader) {
    // Checked before the map is touched, since operator[] would otherwise leave an entry with a
    // null loader, or an earlier loader would be lost.
    if (!loader) {
        return;  // a loader that could not be allocated
    }
    m_loaders[className].reset(loader);
}

void NodeLoaderLibrary::unregisterNodeLoader(const std::string& className) {
    auto it = m_loaders.find(className);
    if (it != m_loaders.end()) {
        m_loaders.erase(it);
    }
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const std::string& className) const {
    auto it = m_loaders.find(className);
    // Looks up with find, so asking for an unknown name adds no entry.
    return it != m_loaders.end() ? it->second.get() : nullptr;
}

void NodeLoaderLibrary::purge() {
    m_loaders.clear();
}

}  // namespace engine
