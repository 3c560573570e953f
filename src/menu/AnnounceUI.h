// The announcement dialog ("announce.ccbi") that the title screen opens: a dimmed panel that
// closes on a touch outside it (the dialog manager's touch guard). Its buttons report here and
// do nothing, so a tap on the panel keeps it open. Labels whose member names begin with "label"
// hold message keys, replaced by their texts when the layout is read. Main thread only.
#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

class AnnounceUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static AnnounceUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    // Does nothing and leaves the tap to the button (which then also reports its end).
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;

protected:
    AnnounceUI();

private:
    friend AnnounceUI* kestro::createLayoutNode<AnnounceUI>();
    void _clear();
};
