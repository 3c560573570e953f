// The first logical scene of every run: preloads the first layouts, starts the authentication
// with the game server and shows the title screen. Main thread only.
#pragma once

#include "framework/KRScene.h"

class TitleScene : public kestro::KRScene {
public:
    // The layouts read into the resource cache when the scene begins, in this order.
    static constexpr const char* kPreloadedLayouts[] = {"popup_message.ccbi", "login_bonus.ccbi",
                                                        "title.ccbi",         "announce.ccbi",
                                                        "loading.ccbi",       "android_logo.ccbi"};

    static TitleScene* create();

    void beginScene() override;
    void endScene() override;

protected:
    TitleScene() = default;
};
