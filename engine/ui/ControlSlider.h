#pragma once

#include "engine/ui/Control.h"

namespace engine {

class Sprite;

// A horizontal slider of three pictures: a background track, a progress bar drawn from the left
// end up to the value, and a thumb at the value. Values lie between the minimum and maximum
// values; the allowed range (inside them) limits what dragging and setValue() can reach. The
// value-changed event (ControlEvent::ValueChanged) is sent only when the value really changes,
// whether by setValue() or by dragging. A touch that begins on the track or the thumb moves the
// thumb to it and drags it. Main thread only.
class ControlSlider : public Control {
public:
    // An empty slider; set its pictures before it is shown. Autoreleased.
    static ControlSlider* create();
    // Takes the three pictures as children (any of them may be nullptr). Autoreleased.
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);

    // Each replaces the picture (the slider keeps a reference through its children) and lays the
    // slider out again: its content size becomes the background's.
    void setBackgroundSprite(Sprite* sprite);
    void setProgressSprite(Sprite* sprite);
    void setThumbSprite(Sprite* sprite);
    Sprite* getBackgroundSprite() const { return m_background; }
    Sprite* getProgressSprite() const { return m_progress; }
    Sprite* getThumbSprite() const { return m_thumb; }

    // Setting the minimum above the maximum (or the other way) moves the other bound along; the
    // allowed range and the value are clamped into the new range.
    void setMinimumValue(float value);
    void setMaximumValue(float value);
    float getMinimumValue() const { return m_minimumValue; }
    float getMaximumValue() const { return m_maximumValue; }
    void setMinimumAllowedValue(float value);
    void setMaximumAllowedValue(float value);
    float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    float getMaximumAllowedValue() const { return m_maximumAllowedValue; }
    // Clamps to the allowed range; sends value changed when the value differs.
    void setValue(float value);
    float getValue() const { return m_value; }

    void setEnabled(bool enabled) override;
    // Puts the pictures in place for the current value.
    void needsLayout();

protected:
    ControlSlider() = default;

    bool onControlTouchBegan(Touch* touch, Event* event) override;
    void onControlTouchMoved(Touch* touch, Event* event) override;
    void onControlTouchEnded(Touch* touch, Event* event) override;
    void onControlTouchCancelled(Touch* touch, Event* event) override;

private:
    void replace(Sprite** slot, Sprite* sprite, int z);
    float valueForLocation(const Vec2& location) const;
    void clampAll();

    Sprite* m_background = nullptr;
    Sprite* m_progress = nullptr;
    Sprite* m_thumb = nullptr;
    Rect m_progressRect;  // the progress picture's whole texture rectangle
    float m_minimumValue = 0.0f;
    float m_maximumValue = 1.0f;
    float m_minimumAllowedValue = 0.0f;
    float m_maximumAllowedValue = 1.0f;
    float m_value = 0.0f;
};

}  // namespace engine
