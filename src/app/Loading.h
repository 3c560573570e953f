// The busy overlay ("loading.ccbi") that screens open as a dialog while a server or store request
// is under way and close when it ends. It has no behaviour of its own and a touch outside does
// not close it. Main thread only.
#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

class Loading : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr const char* kLayout = "loading.ccbi";

    static Loading* create();

    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    Loading();
    ~Loading() override = default;

private:
    friend Loading* kestro::createLayoutNode<Loading>();
    void _clear();
};
