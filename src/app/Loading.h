#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

// The busy overlay ("loading.ccbi") that screens open as a dialog while a server or store
// request is under way. It has no behaviour of its own: it appears without an animation, is not
// closed by a touch outside it, and stops listening to its timelines once one has completed.
class Loading : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static Loading* create();

    void onStart() override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    Loading();

private:
    friend Loading* kestro::createLayoutNode<Loading>();
    void _clear();
};
