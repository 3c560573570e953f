// The timed logo screen ("android_logo.ccbi"): once more than 1.5 seconds have passed on stage
// it makes way for the title screen. It reacts to no button. Main thread only.
#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

class LogoUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr float kShowSeconds = 1.5f;
    static constexpr const char* kNextLayout = "title.ccbi";

    static LogoUI* create();

    void update(float dt) override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    LogoUI();
    ~LogoUI() override = default;

private:
    friend LogoUI* kestro::createLayoutNode<LogoUI>();
    void _clear();

    float m_elapsed;
    bool m_replaced;
};
