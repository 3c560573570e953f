// libFuzzer target over the whole layout reader: bytes that decode are built into a node tree
// (with the loaders that need no GL context) and their timelines run for a few frames.
#include <cstddef>
#include <cstdint>

#include "engine/base/AutoreleasePool.h"
#include "engine/layout/ControlLoader.h"
#include "engine/layout/LayerLoader.h"
#include "engine/layout/LayoutFileLoader.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/MenuLoader.h"
#include "engine/layout/NodeLoader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/layout/ScrollViewLoader.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

// Builds the loader table on the first call and hands out the same one afterwards, so the
// registration is not repeated for each input. The table is kept for the life of the process.
engine::NodeLoaderLibrary* library() {
    static engine::NodeLoaderLibrary* shared = [] {
        auto* loaders = new engine::NodeLoaderLibrary();
        // The samples' class names, mapped onto kinds that draw nothing without a GL context.
        for (const char* name : {"CCNode", "CCSprite", "CCLabelTTF", "CCLabelBMFont", "CCScale9Sprite",
                                 "CCParticleSystemQuad", "CCLayerColor", "CCLayerGradient"}) {
            loaders->registerNodeLoader(name, engine::NodeLoader::create());
        }
        for (const char* name :
             {"CCLayer", "HelloCocosBuilder", "TestAnimations", "TestButtons", "TestHeader", "TestMenus",
              "TestScrollViews", "PlayerStatusLayer", "HelloCocosBuilderLayer", "TimelineCallbackTestLayer",
              "TestHeaderLayer", "RCTextScene", "RCButtonScene"}) {
            loaders->registerNodeLoader(name, engine::LayerLoader::create());
        }
        loaders->registerNodeLoader("CCBFile", engine::LayoutFileLoader::create());
        loaders->registerNodeLoader("CCScrollView", engine::ScrollViewLoader::create());
        loaders->registerNodeLoader("CCControl", engine::ControlLoader::create());
        loaders->registerNodeLoader("CCMenu", engine::MenuLoader::create());
        loaders->registerNodeLoader("CCMenuItemImage", engine::MenuItemLoader::create());
        return loaders;
    }();
    return shared;
}

}  // namespace

// libFuzzer calls this many times in one process, so the director, its scene and the loader table
// carry over from one input to the next, while the reader and the node tree are made anew.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Director* director = engine::Director::getInstance();
    // A running scene is needed below as the parent of the tree; it is created for the first input
    // and then reused.
    if (!director->getRunningScene()) {
        director->runWithScene(engine::Scene::create());
    }
    engine::LayoutReader reader(library());
    // Bytes that give no tree skip the block but still reach the drain below.
    if (engine::Node* root =
            reader.readNodeGraphFromData(data, size, nullptr, engine::Size(640, 1136), "fuzz")) {
        director->getRunningScene()->addChild(root);
        for (int frame = 0; frame < 3; ++frame) {
            // Three steps of a quarter second move the timelines on by 0.75 seconds.
            director->stepFrame(0.25f);
        }
        // Leaves the scene empty again, so that one input's nodes are not stepped along with the
        // next one's.
        root->removeFromParent();
    }
    // Releases the autoreleased objects of this input, also after a failed read; otherwise they
    // could pile up over a long run.
    engine::AutoreleasePool::getInstance()->drain();
    return 0;
}
