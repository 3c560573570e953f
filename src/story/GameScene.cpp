/*
 * Puts the story player on screen. A factory handed to GameManager builds a new scene for each
 * story start; when that scene begins, it first loads the whole layout table into one cache group
 * and then builds the story screen from its layout and hangs it on the UI manager's game layer.
 * GameManager must exist before the factory is registered, and the resource and UI managers before
 * the scene begins.
 */
#include "story/GameScene.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/scene/Layer.h"
#include "framework/KRResourceManager.h"
#include "framework/KRUIManager.h"
#include "story/GameManager.h"

// The loading loop stops at the closing null, so a new layout has to go above it.
const char* const GameScene::kPreloadLayouts[] = {
    "game/game_main.ccbi",
    "game/game_text.ccbi",
    "game/game_ui.ccbi",
    "get_ruby.ccbi",
    "game/game_setting.ccbi",
    "game/game_history.ccbi",
    "game/game_history_text.ccbi",
    "game/character.ccbi",
    "game/ticket_menu.ccbi",
    "game/exchange.ccbi",
    "shop.ccbi",
    "shop_item.ccbi",
    "shop_content.ccbi",
    "popup_message.ccbi",
    "login_bonus.ccbi",
    "game/consume_ticket.ccbi",
    "loading.ccbi",
    "episode/happy_end.ccbi",
    "episode/good_end.ccbi",
    "episode/twins_end.ccbi",
    "episode/non_twins_end.ccbi",
    "episode/prologue.ccbi",
    "game/story_end.ccbi",
    "episode/episode_title.ccbi",
    "game/choice_item.ccbi",
    "game/not_enough_ruby.ccbi",
    "game/not_enough_ticket.ccbi",
    // The economy dialogs the story's notices lead to: without these the story would rely on the
    // main menu having left them in the cache.
    "point_get_select.ccbi",
    "consume_ruby.ccbi",
    nullptr,
};

namespace {
constexpr const char* kMainLayout = "game/game_main.ccbi";
constexpr int kLayoutGroup = 1;
}  // namespace

GameScene* GameScene::create() {
    auto* scene = new (std::nothrow) GameScene();
    if (scene == nullptr) {
        return nullptr;
    }
    // Until autorelease the scene belongs to this function, so a failed init has to delete it
    // here.
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

void GameScene::registerWithGameManager() {
    // Without a GameManager nothing is registered, and a later call is needed.
    if (GameManager* game = GameManager::getInstance()) {
        game->setGameSceneFactory([]() -> kestro::KRScene* { return GameScene::create(); });
    }
}

void GameScene::beginScene() {
    kestro::KRResourceManager* resources = kestro::KRResourceManager::s_pInstance;
    kestro::KRUIManager* ui = kestro::KRUIManager::s_pInstance;
    if (resources == nullptr || ui == nullptr) {
        engine::logError("story player", "the game scene began before the resource and UI managers");
        return;
    }
    for (const char* const* layout = kPreloadLayouts; *layout != nullptr; ++layout) {
        resources->loadCcbi(*layout, kLayoutGroup);
    }
    // A layout that yields no node leaves the game layer as it was.
    if (engine::Node* screen =
            resources->createNodeFromResource(kMainLayout, kestro::KRResourceManager::kLayoutDirectory)) {
        ui->getGameLayer()->addChild(screen);
    }
}

void GameScene::endScene() {}
