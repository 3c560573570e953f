/*
 * Collects three pictures bound by name from a layout and hands them to an engine slider control.
 * onRegisterVariable retains each sprite as it is bound, onStart builds the control from them on
 * the first stage entry, and the destructor releases the three references. The value accessors
 * forward to that control, so they have an effect only after onStart has made it.
 */
#include "framework/KRSlider.h"

#include <cstring>

#include "engine/render/Sprite.h"
#include "engine/ui/ControlSlider.h"

namespace kestro {

namespace {

// A node of another type, or null, leaves the slot as it was and returns false. The new sprite is
// retained before the old one is released, so binding the same sprite twice cannot destroy it in
// between.
bool storeSprite(engine::Sprite*& slot, engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite == nullptr) {
        return false;
    }
    sprite->retain();
    if (slot != nullptr) {
        slot->release();
    }
    slot = sprite;
    return true;
}

void releaseSprite(engine::Sprite*& slot) {
    if (slot != nullptr) {
        slot->release();
    }
    slot = nullptr;
}

}  // namespace

KRSlider* KRSlider::create() {
    return createLayoutNode<KRSlider>();
}

KRSlider::KRSlider() = default;

KRSlider::~KRSlider() {
    _destroy();
}

void KRSlider::_destroy() {
    releaseSprite(m_progressBar);
    releaseSprite(m_backgroundBar);
    releaseSprite(m_thumb);
}

bool KRSlider::onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) {
    // Runs before the target check, so it sees bindings meant for other targets too.
    _setButtonListener(name, node);
    if (target != this || name == nullptr) {
        return false;
    }
    if (std::strcmp(name, "progress_bar") == 0) {
        return storeSprite(m_progressBar, node);
    }
    if (std::strcmp(name, "background_bar") == 0) {
        return storeSprite(m_backgroundBar, node);
    }
    if (std::strcmp(name, "button") == 0) {
        return storeSprite(m_thumb, node);
    }
    return false;
}

void KRSlider::onStart() {
    if (m_slider != nullptr) {
        return;  // back on stage: the slider made on the first stay is still a child
    }
    engine::Vec2 position;
    engine::Vec2 anchor(0.5f, 0.5f);
    if (m_backgroundBar != nullptr) {
        position = m_backgroundBar->getPosition();
        anchor = m_backgroundBar->getAnchorPoint();
    }
    // The position and anchor are already copied. The references held in the slots keep the
    // pictures alive while they have no parent.
    for (engine::Sprite* picture : {m_backgroundBar, m_progressBar, m_thumb}) {
        if (picture != nullptr && picture->getParent() != nullptr) {
            picture->removeFromParentAndCleanup(false);
        }
    }
    m_slider = engine::ControlSlider::create(m_backgroundBar, m_progressBar, m_thumb);
    if (m_slider == nullptr) {
        return;
    }
    m_slider->setMinimumValue(0.0f);
    m_slider->setMaximumValue(1.0f);
    m_slider->setMinimumAllowedValue(0.0f);
    m_slider->setMaximumAllowedValue(1.0f);
    m_slider->setValue(0.5f);
    m_slider->setAnchorPoint(anchor);
    m_slider->setPosition(position);
    addChild(m_slider);
}

float KRSlider::getValue() const {
    return m_slider != nullptr ? m_slider->getValue() : 0.0f;
}

// Before the control exists the value is dropped, not remembered: setValue(0.8f) ahead of the
// first stay still ends at 0.5 after onStart.
void KRSlider::setValue(float value) {
    if (m_slider != nullptr) {
        m_slider->setValue(value);
    }
}

}  // namespace kestro
