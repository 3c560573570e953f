#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

// The text window of the story player ("game/game_text.ccbi", the player's member "game_text"):
// the box with the page text and, above it, the name plate with the speaker's name.
//
// Layout members: "text" (the page text, a TrueType label with a fixed box), "text_box" (the
// window background), "speaker_name" (label), "speaker_node" (the whole name plate) and
// "speakerBackground" (the plate's background). Every "krButton..." member gets the window as
// listener; its taps are taken and do nothing. A member the layout lacks is simply not used.
//
// A text longer than the box is shown in parts of as many lines as fit: `setText` shows the first,
// each `next` the following one, until `next` reports that the text has no further part; the
// story player moves the story on only then. The window follows the reader's text size and
// opacity settings. Main thread only.
class GameText : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
    static constexpr float kSpeakerFontSize = 25.0f;
    // The plate is at least this wide; a name wider than kPlateNameWidth gets kPlateMargin more.
    static constexpr float kPlateMinWidth = 350.0f;
    static constexpr float kPlateNameWidth = 200.0f;
    static constexpr float kPlateMargin = 150.0f;

    static GameText* create();

    // The text's font size for a text size setting: 35 for 1, 25 for 2, 30 for anything else.
    static float getTextFontSize(int setting);
    // The text in the window's font at that size (the current part is laid out anew: call
    // `setText` again to start the text over in parts of the new size).
    void updateTextSize(int setting);
    // The window and plate backgrounds at `opacity` (0 clear to 1 opaque; values outside are
    // held to that range) x 255; the text stays opaque.
    void updateTextOpacity(float opacity);
    void setSpeakerVisible(bool visible);
    bool isSpeakerVisible() const;
    // The name, with the plate sized to it (its height kept) and the name centred on it.
    void setSpeakerName(const std::string& name);
    // Empties the text.
    void initText();
    // Shows `text`, from its first part.
    void setText(const std::string& text);
    // Shows the next part of `text` (the text given to `setText`): true when it exists and is
    // now shown; false when the text has no further part, the last part staying on screen.
    bool next(const std::string& text);
    // The part shown, from 1.
    int getPageNum() const { return m_pageNum; }

    engine::Label* getTextLabel() const { return m_text.get(); }
    engine::Label* getSpeakerLabel() const { return m_speaker_name.get(); }
    engine::Node* getTextBox() const { return m_text_box.get(); }
    engine::Node* getSpeakerBackground() const { return m_speakerBackground.get(); }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    GameText();
    ~GameText() override;

private:
    friend GameText* kestro::createLayoutNode<GameText>();
    void _clear();
    void _destroy();

    engine::RefPtr<engine::Label> m_text;
    engine::RefPtr<engine::Node> m_text_box;
    engine::RefPtr<engine::Label> m_speaker_name;
    engine::RefPtr<engine::Node> m_speaker_node;
    engine::RefPtr<engine::Node> m_speakerBackground;
    int m_pageNum;
};
