#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

// The base of the notices that send the player to the shop when a currency runs short
// (NotEnoughRuby, NotEnoughTicket): "title" and every member whose name begins with "title" are
// translated labels. Button 1 opens the shop on the notice's tab and closes the notice; button
// 2 closes it. Main thread only.
class ShopNotice : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;

protected:
    explicit ShopNotice(int shopTab);
    ~ShopNotice() override;

    // Taps on buttons other than 1 and 2 (the notice is not locked yet). Default: nothing.
    virtual void _onOtherTap(int buttonId);

    engine::RefPtr<engine::Label> m_title;

private:
    int m_shopTab;
};
