// The row of buttons over the story screen ("game/game_ui.ccbi"): settings, backlog, skip, auto,
// save and the text language switch, with the indicator of the language shown. It acts only
// through GameManager, the sound effects and the dialog layer; the settings dialog is GameSetting,
// the backlog GameHistory. On the desktop the keys of a reader's habits stand for the buttons
// while the row is on stage: Space and Enter advance (the story screen's tap), Ctrl held skips,
// A toggles auto, Page Up or the wheel opens the backlog and then scrolls it, Escape opens or
// closes the settings (and closes the backlog). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/EventKeyboard.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class EventListenerKeyboard;
}

class GameUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kSettings = 1,
        kBacklog = 2,
        kSkip = 3,
        kAuto = 4,
        kSave = 5,
        kLanguage = 6,
    };
    static constexpr const char* kSettingLayout = "game/game_setting.ccbi";
    static constexpr const char* kHistoryLayout = "game/game_history.ccbi";

    static GameUI* create();

    // Runs when the settings dialog opened from here has closed: the story screen re-applies the
    // stored text opacity there.
    void setSettingClosedFunc(std::function<void()> function) { m_settingClosedFunc = std::move(function); }

    // What a tap on the story screen does to move on; Space and Enter run it.
    void setAdvanceFunc(std::function<void()> function) { m_advanceFunc = std::move(function); }

    // The action of a button, as a tap on it runs it (also used by the desktop keys).
    void runButton(int id);
    // Language 1 shows "trans_jp", 2 "trans_en"; other values change nothing.
    void _setTransId(int language);

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;

protected:
    GameUI();
    ~GameUI() override;

private:
    friend GameUI* kestro::createLayoutNode<GameUI>();
    void _clear();
    void _destroy();
    void _openSetting();
    void _openHistory();
    void _onKey(engine::EventKeyboard::KeyCode code, bool pressed);

    engine::RefPtr<engine::Node> m_transJp;
    engine::RefPtr<engine::Node> m_transEn;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttonList;
    std::function<void()> m_settingClosedFunc;
    std::function<void()> m_advanceFunc;
    engine::RefPtr<engine::EventListenerKeyboard> m_keyListener;
};
