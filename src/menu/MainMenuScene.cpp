/*
 * Prepares the menu and decides which screen it opens with. beginScene loads the layouts that
 * exist, picks the first screen unless a begin function was set, and starts the menu music.
 * createShowing sets such a function, and registerFactories hands it to GameManager so that a
 * finished story can return to a chosen screen.
 */
#include "menu/MainMenuScene.h"

#include <new>

#include "data/TutorialManager.h"
#include "engine/base/Ref.h"
#include "engine/storage/FileUtils.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSoundManager.h"
#include "framework/SceneManager.h"
#include "menu/MenuSupport_internal.h"
#include "story/GameManager.h"

const char* const MainMenuScene::kPreloadedLayouts[] = {
    "mainmenu.ccbi",      "episode.ccbi",           "last_episode.ccbi",
    "name_setting.ccbi",  "charactersentaku.ccbi",  "character_explanation.ccbi",
    "settings.ccbi",      "how_to_play.ccbi",       "still_display.ccbi",
    "copyright.ccbi",     "text_size_setting.ccbi", "game/exchange.ccbi",
    "shop.ccbi",          "shop_item.ccbi",         "shop_content.ccbi",
    "popup_message.ccbi", "consume_ruby.ccbi",      "game/not_enough_ruby.ccbi",
    "loading.ccbi",       "point_get_select.ccbi",  "game/consume_ticket.ccbi",
    "login_bonus.ccbi",   "save_menu.ccbi",
};
// Counted here because the header declares the array without a size; a layout added above is
// included automatically.
const int MainMenuScene::kPreloadedLayoutCount =
    static_cast<int>(sizeof(kPreloadedLayouts) / sizeof(kPreloadedLayouts[0]));

MainMenuScene* MainMenuScene::create() {
    return engine::autoreleased(new (std::nothrow) MainMenuScene(), &MainMenuScene::init);
}

MainMenuScene* MainMenuScene::createShowing(const std::string& layout) {
    MainMenuScene* scene = create();
    if (scene != nullptr && !layout.empty()) {
        // The layout name is captured by value, since the function runs later, when the caller's
        // string may be gone.
        scene->setBeginFunc([layout] {
            if (SceneManager::s_pInstance) {
                SceneManager::s_pInstance->replaceGameNode(layout.c_str());
            }
        });
    }
    return scene;
}

void MainMenuScene::registerFactories() {
    // Without a GameManager nothing is registered, which is why it has to be created first.
    if (GameManager* game = GameManager::getInstance()) {
        game->setMainMenuSceneFactory(
            [](const std::string& layout) -> kestro::KRScene* { return createShowing(layout); });
    }
}

void MainMenuScene::beginScene() {
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    if (resources != nullptr) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        for (const char* layout : kPreloadedLayouts) {
            // Screens this build does not ship yet are left out rather than reported each visit.
            const std::string path = std::string(kestro::KRResourceManager::kLayoutDirectory) + layout;
            if (files->isFileExist(files->fullPathForFilename(path))) {
                resources->loadCcbi(layout, 1);
            }
        }
    }
    // A scene with a begin function chooses its own first screen, so the default must not replace
    // it.
    if (!hasBeginFunc() && SceneManager::s_pInstance) {
        const TutorialManager* tutorial = TutorialManager::getInstance();
        // A missing TutorialManager counts as not named and leads to the name entry.
        const bool named = tutorial != nullptr && tutorial->isTutorial(1);
        SceneManager::s_pInstance->replaceGameNode(named ? "mainmenu.ccbi" : "name_setting.ccbi");
    }
    kestro::KRSoundManager* sound = kestro::KRSoundManager::s_pInstance;
    // Music that is already playing is left alone, so returning to the menu does not restart it.
    if (sound != nullptr && sound->getBGMFileName() != kBgmFile) {
        sound->bgmPlay(kBgmFile, true, 1.0f, 1.0f);
    }
}
