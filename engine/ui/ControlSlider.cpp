/*
 * Maps a value in a range to the position of a thumb and the visible part of a progress picture,
 * and maps touches back to values. Changes of value, whether from a caller, a new limit or a
 * touch, go through setValue, which clamps, lays out and then reports ValueChanged. Limits are put
 * in order before the value is clamped again. The background's size is the slider's size, so it
 * also sets the scale between touch positions and values.
 */
#include "engine/ui/ControlSlider.h"

#include <algorithm>
#include <new>

#include "engine/render/Sprite.h"

namespace engine {

ControlSlider* ControlSlider::create() {
    return create(nullptr, nullptr, nullptr);
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
    // The sprites are attached only after init has succeeded; each of them may be nullptr.
    ControlSlider* slider = autoreleased(new (std::nothrow) ControlSlider(), &ControlSlider::init);
    if (slider) {
        slider->setAnchorPoint(Vec2(0.5f, 0.5f));
        slider->setBackgroundSprite(background);
        slider->setProgressSprite(progress);
        slider->setThumbSprite(thumb);
    }
    return slider;
}

void ControlSlider::replace(Sprite** slot, Sprite* sprite, int z) {
    // Setting the same sprite again must not remove it, as that could release it.
    if (*slot == sprite) {
        return;
    }
    if (*slot) {
        removeChild(*slot);
    }
    *slot = sprite;
    if (sprite) {
        if (sprite->getParent()) {
            // A node has one parent at a time, so the sprite leaves its old one first. Passing
            // false asks for no cleanup, as the sprite goes on being used.
            sprite->removeFromParentAndCleanup(false);
        }
        addChild(sprite, z);
    }
}

void ControlSlider::setBackgroundSprite(Sprite* sprite) {
    replace(&m_background, sprite, 0);
    needsLayout();
}

void ControlSlider::setProgressSprite(Sprite* sprite) {
    replace(&m_progress, sprite, 1);
    if (sprite) {
        // The full picture is recorded before needsLayout cuts the sprite's rectangle down to the
        // current value.
        m_progressRect = sprite->getTextureRect();
    }
    needsLayout();
}

void ControlSlider::setThumbSprite(Sprite* sprite) {
    replace(&m_thumb, sprite, 2);
    needsLayout();
}

// Restores minimum <= allowed minimum <= allowed maximum <= maximum, each step relying on the one
// before. Lowering the maximum from 10 to 5 turns an allowed maximum of 10 into 5 and a value of 8
// into 5. Raising it to 20 leaves the allowed maximum at 10, so callers must raise that as well.
void ControlSlider::clampAll() {
    m_minimumAllowedValue = std::clamp(m_minimumAllowedValue, m_minimumValue, m_maximumValue);
    m_maximumAllowedValue = std::clamp(m_maximumAllowedValue, m_minimumAllowedValue, m_maximumValue);
    setValue(m_value);
}

void ControlSlider::setMinimumValue(float value) {
    m_minimumValue = value;
    // Moves the other end along when they would cross, because std::clamp needs its lower bound
    // not above its upper one.
    m_maximumValue = std::max(m_maximumValue, value);
    clampAll();
}

void ControlSlider::setMaximumValue(float value) {
    m_maximumValue = value;
    m_minimumValue = std::min(m_minimumValue, value);
    clampAll();
}

void ControlSlider::setMinimumAllowedValue(float value) {
    m_minimumAllowedValue = value;
    clampAll();
}

void ControlSlider::setMaximumAllowedValue(float value) {
    // An allowed maximum below the allowed minimum is raised to it, whereas a higher allowed
    // minimum pushes the allowed maximum up.
    m_maximumAllowedValue = value;
    clampAll();
}

void ControlSlider::setValue(float value) {
    float clamped =
        std::clamp(value, m_minimumAllowedValue, std::max(m_minimumAllowedValue, m_maximumAllowedValue));
    bool changed = clamped != m_value;
    m_value = clamped;
    // Runs even when the value is unchanged, since a new range moves the thumb for the same value.
    // It comes before the event so that handlers see the slider already updated.
    needsLayout();
    if (changed) {
        sendActionsForControlEvents(eventMask(ControlEvent::ValueChanged));
    }
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (m_thumb) {
        m_thumb->setOpacity(enabled ? 255 : 128);
    }
}

void ControlSlider::needsLayout() {
    Size size = m_background ? m_background->getContentSize() : Size::ZERO;
    setContentSize(size);
    float range = m_maximumValue - m_minimumValue;
    // For a value of 4 in 0 to 10 this is 0.4. An empty range gives 0 instead of a division by
    // zero.
    float fraction = range > 0.0f ? (m_value - m_minimumValue) / range : 0.0f;
    if (m_background) {
        m_background->setAnchorPoint(Vec2(0.5f, 0.5f));
        m_background->setPosition(size.width / 2, size.height / 2);
    }
    if (m_progress) {
        // The progress bar shows its picture from the left end up to the value.
        m_progress->setAnchorPoint(Vec2(0.0f, 0.5f));
        // Centres the full picture, not the shown part. On a background 200 wide, a picture 180
        // wide starts at 10 and shows 72 at a fraction of 0.4.
        float left = (size.width - m_progressRect.size.width) / 2;
        m_progress->setPosition(left, size.height / 2);
        Rect shown = m_progressRect;
        shown.size.width = m_progressRect.size.width * fraction;
        m_progress->setTextureRect(shown, shown.size);
    }
    if (m_thumb) {
        m_thumb->setAnchorPoint(Vec2(0.5f, 0.5f));
        m_thumb->setPosition(size.width * fraction, size.height / 2);
    }
}

float ControlSlider::valueForLocation(const Vec2& location) const {
    float width = getContentSize().width;
    // With a width of 200 and a range of 0 to 10, x = 50 gives 2.5. Positions past either end give
    // that end; setValue then applies the allowed limits.
    float fraction = width > 0.0f ? std::clamp(location.x / width, 0.0f, 1.0f) : 0.0f;
    return m_minimumValue + (m_maximumValue - m_minimumValue) * fraction;
}

bool ControlSlider::onControlTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !hasVisibleParents()) {
        return false;
    }
    bool onThumb = m_thumb && m_thumb->getBoundingBox().containsPoint(convertTouchToNodeSpace(touch));
    // The thumb can stick out beyond the background, so a touch on it counts even outside the
    // slider's rectangle.
    if (!onThumb && !isTouchInside(touch)) {
        return false;
    }
    setSelected(true);
    if (m_thumb) {
        m_thumb->setColor(Color3B(192, 192, 192));
    }
    // The value jumps to the touch at once. The slider is already selected, so a ValueChanged
    // handler can tell a drag from a change made in code.
    setValue(valueForLocation(convertTouchToNodeSpace(touch)));
    return true;
}

void ControlSlider::onControlTouchMoved(Touch* touch, Event*) {
    setValue(valueForLocation(convertTouchToNodeSpace(touch)));
}

void ControlSlider::onControlTouchEnded(Touch* touch, Event* event) {
    // Takes the final position first, while the slider is still selected, then shares the clean-up
    // with a cancelled touch.
    onControlTouchMoved(touch, event);
    onControlTouchCancelled(touch, event);
}

// Resets only the selection and the tint; the value reached by the drag stays.
void ControlSlider::onControlTouchCancelled(Touch*, Event*) {
    setSelected(false);
    if (m_thumb) {
        m_thumb->setColor(Color3B::WHITE);
    }
}

}  // namespace engine
