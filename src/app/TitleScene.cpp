#include "app/TitleScene.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "net/ApiManager.h"

TitleScene* TitleScene::create() {
    return engine::autoreleased(new (std::nothrow) TitleScene(), &TitleScene::init);
}

void TitleScene::beginScene() {
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    if (resources != nullptr) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        for (const char* layout : kPreloadedLayouts) {
            // Some of these screens arrive with later parts of the game; a layout the package
            // does not hold is left out quietly rather than reported at every start.
            if (files->isFileExist(std::string(kestro::KRResourceManager::kLayoutDirectory) + layout)) {
                resources->loadCcbi(layout, 1);
            }
        }
    }
    if (ApiManager* api = ApiManager::getInstance()) {
        api->oauthRequest();
    }
    engine::Node* title =
        resources != nullptr
            ? resources->createNodeFromResource("title.ccbi", kestro::KRResourceManager::kLayoutDirectory)
            : nullptr;
    if (title == nullptr || kestro::KRUIManager::s_pInstance == nullptr) {
        engine::logError("title", "the title screen cannot be shown (ccbi_files/title.ccbi builds nothing)");
        return;
    }
    // The title is the scene's full screen: a later replaceGameNode (the logo screen's hand-over,
    // the main menu) takes its place.
    kestro::KRUIManager::s_pInstance->getGameLayer()->addChild(title);
}

void TitleScene::endScene() {}
