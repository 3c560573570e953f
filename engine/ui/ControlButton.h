#pragma once

#include <array>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/ui/Control.h"

namespace engine {

class Label;
class Scale9Sprite;
class SpriteFrame;

// A push button: a nine-slice background and a title label, each with a value per state
// (normal, highlighted while pressed, disabled; a state without its own value shows the normal
// one). Touches report the control events: touch down, drag inside / outside, drag enter / exit,
// touch up inside / outside, cancel. Its size is the preferred size when one is set, else the
// title's size plus margins. Main thread only.
class ControlButton : public Control {
public:
    enum class State { Normal = 1, Highlighted = 2, Disabled = 3 };

    static ControlButton* create();
    bool init() override;

    void setTitleForState(const std::string& title, State state);
    std::string getTitleForState(State state) const;
    void setTitleColorForState(const Color3B& color, State state);
    // A font file of the package or a system font name, and its size.
    void setTitleTTFForState(const std::string& fontName, State state);
    void setTitleTTFSizeForState(float size, State state);
    // nullptr: no picture of its own for that state.
    void setBackgroundSpriteFrameForState(SpriteFrame* frame, State state);
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return m_preferredSize; }
    // Where the title sits, as a fraction of the button's size (default the centre).
    void setLabelAnchorPoint(const Vec2& point);
    // Grows the button by a tenth while it is pressed.
    void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    bool getZoomOnTouchDown() const { return m_zoomOnTouchDown; }

    State getState() const;
    Label* getTitleLabel() const { return m_label; }
    Scale9Sprite* getBackground() const { return m_background; }

    void setEnabled(bool enabled) override;
    void setHighlighted(bool highlighted) override;
    // Shows the current state's title, colour, font and background and sizes the button.
    void needsLayout();

protected:
    ControlButton() = default;
    ~ControlButton() override;

    bool onControlTouchBegan(Touch* touch, Event* event) override;
    void onControlTouchMoved(Touch* touch, Event* event) override;
    void onControlTouchEnded(Touch* touch, Event* event) override;
    void onControlTouchCancelled(Touch* touch, Event* event) override;

private:
    struct Look {
        bool hasTitle = false;
        std::string title;
        bool hasColor = false;
        Color3B color = Color3B::WHITE;
        std::string font;
        float fontSize = 0;
        RefPtr<SpriteFrame> background;
    };
    Look& look(State state) { return m_looks[static_cast<size_t>(state) - 1]; }
    const Look& look(State state) const { return m_looks[static_cast<size_t>(state) - 1]; }

    std::array<Look, 3> m_looks;
    Scale9Sprite* m_background = nullptr;  // child
    Label* m_label = nullptr;              // child
    Size m_preferredSize;
    Vec2 m_labelAnchorPoint{0.5f, 0.5f};
    bool m_zoomOnTouchDown = true;
    bool m_inside = false;
    float m_baseScaleX = 1.0f;
    float m_baseScaleY = 1.0f;
};

}  // namespace engine
