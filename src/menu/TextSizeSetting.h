// The text size screen ("text_size_setting.ccbi"), reached from the settings menu: two buttons
// choose between the story text window's two sizes, and a real story text window ("game_text")
// shows the choice at once. The chosen size is the story state's, kept in the settings store.
// The button of the current choice is inactive and grey. Main thread only.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

class GameText;

class TextSizeSetting : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBack = 1,
        kNormalSize = 2,  // text size setting 0
        kLargeSize = 3,   // text size setting 1
    };
    static constexpr const char* kPreviewMessage = "MS_TEXT_SIZE_SETTING";

    static TextSizeSetting* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    int getBackButtonId() const override { return kBack; }

protected:
    TextSizeSetting();
    ~TextSizeSetting() override;

private:
    friend TextSizeSetting* kestro::createLayoutNode<TextSizeSetting>();
    void _clear();
    void _destroy();
    // Stores the size, shows it in the preview and greys the button of the current choice.
    void _setTextSize(int size);

    engine::RefPtr<GameText> m_game_text;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttons;
};
