#pragma once

#include <map>
#include <string>

#include "engine/base/RefPtr.h"

namespace engine {

class NodeLoader;

// The loaders of a layout reader, by the class name written in layout files. The engine's node
// kinds are registered under the names layout files use for them (registerDefaultNodeLoaders):
//   CCNode, CCLayer, CCLayerColor, CCLayerGradient, CCSprite, CCScale9Sprite, CCLabelTTF,
//   CCLabelBMFont, CCBFile (a sub-layout), CCScrollView, CCControl, CCControlSlider,
//   CCControlButton, CCEditBox, CCMenu, CCMenuItem, CCMenuItemImage.
// Particle systems ("CCParticleSystemQuad") have no engine kind: a layout naming one loads only
// where the game registers a loader for it.
// Game classes add theirs next to them. Main thread only.
class NodeLoaderLibrary {
public:
    // An empty library.
    NodeLoaderLibrary() = default;
    ~NodeLoaderLibrary();
    NodeLoaderLibrary(const NodeLoaderLibrary&) = delete;
    NodeLoaderLibrary& operator=(const NodeLoaderLibrary&) = delete;

    // The process-wide library, with the engine's loaders registered on first use.
    static NodeLoaderLibrary* getInstance();
    // Drops the process-wide library (tests, shutdown); the next getInstance() makes a fresh one.
    static void destroyInstance();

    void registerDefaultNodeLoaders();
    // Registers `loader` (the library takes a reference) under `className`, replacing and
    // releasing a loader registered under that name before.
    void registerNodeLoader(const std::string& className, NodeLoader* loader);
    void unregisterNodeLoader(const std::string& className);
    // The loader of `className`, or nullptr. Valid while it stays registered.
    NodeLoader* getNodeLoader(const std::string& className) const;
    void purge();

private:
    std::map<std::string, RefPtr<NodeLoader>> m_loaders;
};

}  // namespace engine
