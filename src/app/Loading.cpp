/*
 * Builds the overlay from its layout with fixed dialog settings, and detaches it from its
 * animation manager once a sequence completes, whichever sequence that was.
 */
#include "app/Loading.h"

#include "engine/layout/AnimationManager.h"

Loading* Loading::create() {
    return kestro::createLayoutNode<Loading>();
}

Loading::Loading() {
    _clear();
}

void Loading::_clear() {
    m_isOutSideTouchClose = false;
    m_backgroundType = 1;
    m_openAnimationType = 0;
    m_closeAnimationType = 0;
}

void Loading::completedAnimationSequenceNamed(const std::string&) {
    if (auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject())) {
        timelines->setDelegate(nullptr);
    }
}
