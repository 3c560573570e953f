// The settings dialog of the story screen ("game/game_setting.ccbi"): sliders for the text
// window's opacity, the master volume and the auto speed, each applied the moment it moves; the
// fixed auto speeds; loading the saved position; reading backwards; leaving the story. Opened by
// GameUI as a dialog. Acts through GameManager, KRSoundManager and KRUIManager. Main thread only.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class ControlSlider;
}

class GameSetting : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kClose = 1,
        kSpeedNormal = 2,  // auto speed 1.0
        kSpeedSlow = 3,    // 0.0
        kSpeedFast = 4,    // 2.0: no pause at all between pages
        kLoad = 5,
        kQuit = 6,
        kReverse = 7,
    };

    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";

    static GameSetting* create();

    // Closes the dialog as its close button does.
    void close();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void onEnd() override;
    void update(float dt) override;

protected:
    GameSetting();
    ~GameSetting() override;

private:
    friend GameSetting* kestro::createLayoutNode<GameSetting>();
    void _clear();
    void _destroy();
    void _setAutoSpeed(float speed);
    void _updateButtons();
    void _load();
    void _quit();

    engine::RefPtr<engine::ControlSlider> m_slider;
    engine::RefPtr<engine::ControlSlider> m_sound_slider;
    engine::RefPtr<engine::ControlSlider> m_auto_slider;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttonList;
    float m_textOpacity;
    float m_volume;
    float m_autoSpeed;
};
