/*
 * Adds up frame time until the logo has been shown long enough, then asks the scene manager once
 * for the next layout.
 */
#include "app/LogoUI.h"

#include "engine/layout/AnimationManager.h"
#include "framework/SceneManager.h"

LogoUI* LogoUI::create() {
    return kestro::createLayoutNode<LogoUI>();
}

LogoUI::LogoUI() {
    _clear();
}

void LogoUI::_clear() {
    m_elapsed = 0.0f;
    m_replaced = false;
}

// Exactly 1.5 seconds is not yet enough. Without a scene manager m_replaced stays false, so the
// next frame tries again.
void LogoUI::update(float dt) {
    kestro::KRNode::update(dt);
    m_elapsed += dt;
    // The replacement lands two frames later; asking once keeps those frames from queueing more.
    if (m_elapsed > kShowSeconds && !m_replaced && SceneManager::s_pInstance != nullptr) {
        m_replaced = true;
        SceneManager::s_pInstance->replaceGameNode(kNextLayout);
    }
}

void LogoUI::completedAnimationSequenceNamed(const std::string&) {
    if (auto* timelines = dynamic_cast<engine::AnimationManager*>(getUserObject())) {
        timelines->setDelegate(nullptr);
    }
}
