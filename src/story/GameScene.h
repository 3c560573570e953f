#pragma once

#include "framework/KRScene.h"

// The scene that plays a story. When it begins it loads every layout its screens and dialogs
// use into the layout cache and puts the story screen ("game/game_main.ccbi", a GameMain) into
// the UI manager's game layer; the story itself is what GameManager has open. It owns nothing
// beyond that screen. GameManager::startGame makes it the running scene through the factory
// that `registerWithGameManager` installs. Main thread only.
class GameScene : public kestro::KRScene {
public:
    // The layouts loaded when the scene begins, in loading order; null-terminated.
    static const char* const kPreloadLayouts[];

    // Autoreleased; null when the engine initialisation fails.
    static GameScene* create();
    // Makes GameManager::startGame open stories in a new GameScene.
    static void registerWithGameManager();

    void beginScene() override;
    void endScene() override;

protected:
    GameScene() = default;
};
