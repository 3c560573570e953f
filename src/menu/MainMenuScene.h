// The main menu scene: the hub between the title and the stories. It preloads the menu layouts
// and shows the main menu ("mainmenu.ccbi", or the name entry on a first run), or instead the
// screen its begin function opens; a story that ends comes back through a new one of these.
// Depends on the framework scene stack, the resource cache, the sound manager and the story
// state. Main thread only.
#pragma once

#include <string>

#include "framework/KRScene.h"

class MainMenuScene : public kestro::KRScene {
public:
    // The menu's music; the shipped pieces are AAC, and the menu shares the everyday theme.
    static constexpr const char* kBgmFile = "bgm/daily.m4a";

    static MainMenuScene* create();
    // A scene that opens with `layout` as its first screen (the plain main menu when empty).
    static MainMenuScene* createShowing(const std::string& layout);
    // Gives the story state the factory of this scene, so that the end of the prologue or of an
    // ending can come back to a chosen menu screen. Start-up calls it once after creating the
    // story state.
    static void registerFactories();

    // The layouts preloaded when the scene begins, in the order they are loaded.
    static const char* const kPreloadedLayouts[];
    static const int kPreloadedLayoutCount;

    void beginScene() override;
    void endScene() override {}

protected:
    MainMenuScene() = default;
};
