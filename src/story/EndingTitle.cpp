/*
 * Holds back outside touches on a card by adding up frame times in `update()` and allowing them
 * once the delay has passed. The card listens to its timelines from `onStart()` and stops at the
 * first completion.
 */
#include "story/EndingTitle.h"

#include "engine/layout/AnimationManager.h"

EndingTitle* EndingTitle::create() {
    return kestro::createLayoutNode<EndingTitle>();
}

EndingTitle::EndingTitle() {
    _clear();
}

void EndingTitle::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 0;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
    m_elapsed = 0.0f;
}

bool EndingTitle::onRegisterVariable(engine::Ref*, const char* name, engine::Node* node) {
    _setButtonListener(name, node);
    return false;
}

void EndingTitle::onStart() {
    if (auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject())) {
        timelines->setDelegate(this);
    }
}

void EndingTitle::completedAnimationSequenceNamed(const std::string&) {
    if (auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject())) {
        timelines->setDelegate(nullptr);
    }
}

void EndingTitle::update(float dt) {
    m_elapsed += dt;
    // The sum must exceed the delay: two frames of 0.5 s give exactly 1.0, so the third opens it.
    if (m_elapsed > kTouchDelaySeconds) {
        m_isOutSideTouchClose = true;
    }
}
