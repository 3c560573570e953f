// The backlog ("game/game_history.ccbi"): the text of the pages read so far in a scroll view
// coupled both ways to a slider, and a close button. The scrolled content is GameHistoryText
// ("game/game_history_text.ccbi"), which lays out GameManager::getTextHistory() as labels. GameUI
// adds the backlog straight to the dialog layer (no dialog animations); it takes itself away.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/Size.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class ControlSlider;
class ScrollView;
}  // namespace engine

class GameHistory : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr int kCloseButton = 1;
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";

    static GameHistory* create();

    // 0.0 at the start of the content (the oldest line), 1.0 at the end.
    float getScrollValue() const { return m_scrollValue; }
    engine::ScrollView* getScrollView() const { return m_scrollview.get(); }
    engine::ControlSlider* getSlider() const { return m_slider.get(); }
    // Closes the backlog as its close button does.
    void close();
    // Scrolls by `lines` wheel steps, positive towards the oldest line (the desktop keys).
    void scrollLines(float lines);

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void onEnd() override;
    void update(float dt) override;

protected:
    GameHistory();
    ~GameHistory() override;

private:
    friend GameHistory* kestro::createLayoutNode<GameHistory>();
    void _clear();
    void _destroy();
    void _onSliderChanged();
    float _currentScrollValue() const;

    engine::RefPtr<engine::ScrollView> m_scrollview;
    engine::RefPtr<engine::ControlSlider> m_slider;
    float m_scrollValue;
    // Set while the slider is moved to follow the view, so that its value-changed event does not
    // move the view back (which would stop a glide or a bounce the reader started).
    bool m_following;
    bool m_closing;
};

// The lines of the backlog, laid out top down as labels; the container of the backlog's scroll
// view. A session of thousands of pages keeps only the newest kMaxLines lines, so that the
// backlog opens quickly and its labels stay few.
class GameHistoryText : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";
    static constexpr float kFontSize = 25.0f;
    static constexpr float kLeft = 50.0f;
    static constexpr float kTop = 100.0f;
    static constexpr float kLineWidth = 500.0f;
    static constexpr float kLineGap = 10.0f;
    static constexpr size_t kMaxLines = 600;

    static GameHistoryText* create();

    // Lays `lines` out (as onStart does with the story's history), replacing what was there.
    void layoutLines(const std::vector<std::string>& lines);
    const engine::Size& getLayoutSize() const { return m_layoutSize; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onStart() override;

protected:
    GameHistoryText();
    ~GameHistoryText() override;

private:
    friend GameHistoryText* kestro::createLayoutNode<GameHistoryText>();
    void _clear();

    engine::Size m_layoutSize;
    // The node's size in the layout: the view's size, kept apart from the content size it lays out.
    engine::Size m_ownSize;
    bool m_ownSizeKnown;
};
