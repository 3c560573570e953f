#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

// The ending cards ("episode/happy_end.ccbi", "good_end", "twins_end", "non_twins_end") and the
// prologue's card ("episode/prologue.ccbi"), opened as dialogs. For its first second on screen a
// card ignores touches; after that a touch outside its buttons closes it through the touch guard,
// and the dialog's close function runs. Its buttons do nothing. Main thread only.
class EndingTitle : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr float kTouchDelaySeconds = 1.0f;

    static EndingTitle* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void completedAnimationSequenceNamed(const std::string& name) override;
    void onStart() override;
    void update(float dt) override;

protected:
    EndingTitle();

private:
    friend EndingTitle* kestro::createLayoutNode<EndingTitle>();

    void _clear();

    float m_elapsed;
};
