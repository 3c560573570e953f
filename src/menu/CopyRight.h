// The credits page ("copyright.ccbi"), reached from the settings menu: a static page whose back
// button (id 1) returns to the settings menu. Main thread only.
#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

class CopyRight : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBack = 1,
    };

    static CopyRight* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kBack; }

protected:
    CopyRight();

private:
    friend CopyRight* kestro::createLayoutNode<CopyRight>();
    void _clear();
};
