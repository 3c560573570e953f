#pragma once

#include <functional>
#include <string>

#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

// The standard message popup ("popup_message.ccbi"): a title, a text and either one button
// (group "one_button_node") or two (group "two_button_node"); the confirm button has id 1, the
// cancel button id 2. A tap plays the confirm or cancel sound, records the result and closes the
// popup in the next frame; once the popup has left the stage the callback of the result runs.
// Closing by a touch outside keeps the preset result: the first callback for the one-button
// look, the second (cancel) for the two-button look. Opened through SceneManager. Main thread
// only.
class PopupMessage : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
    static constexpr int kTitleFontSize = 30;

    static PopupMessage* create();

    // Set the label's text when the layout has the label.
    void setTitle(const std::string& text);
    void setMessage(const std::string& text);
    // The labels' texts ("" without the label).
    std::string getTitle() const;
    std::string getMessage() const;
    void setCallback(std::function<void()> first, std::function<void()> second);
    // 0: one-button look, result preset to 1; 1: two-button look, result preset to 2; other
    // values change nothing.
    void setButtonState(int state);
    int getResult() const { return m_result; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    // The cancel button; a one-button popup has none showing and closes as on an outside touch.
    int getBackButtonId() const override;
    void onStart() override;
    void onEnd() override;
    void update(float dt) override;

protected:
    PopupMessage();
    ~PopupMessage() override;

private:
    friend PopupMessage* kestro::createLayoutNode<PopupMessage>();
    void _clear();
    void _destroy();

    engine::Label* m_message;
    engine::Label* m_title;
    engine::Node* m_one_button_node;
    engine::Node* m_two_button_node;
    std::function<void()> m_firstCallback;
    std::function<void()> m_secondCallback;
    int m_result;
    bool m_closeRequested;
};
