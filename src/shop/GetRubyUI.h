#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "shop/ShopSupport_internal.h"

namespace engine {
class Label;
}

// The notice of rubies received ("get_ruby.ccbi"), opened by the story player when finishing a
// story granted rubies. "title" and every member whose name begins with it are translated labels (their
// layout texts are message keys); "ruby_num" shows the player's rubies, redrawn every 0.3 seconds so that the
// grant appears as soon as the status has it. Button 1 closes it; a touch outside does not. Main thread only.
class GetRubyUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static GetRubyUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void update(float dt) override;

protected:
    GetRubyUI();
    ~GetRubyUI() override;

private:
    friend GetRubyUI* kestro::createLayoutNode<GetRubyUI>();

    void _clear();
    void _destroy();
    void _updateLabels();

    engine::RefPtr<engine::Label> m_title;
    engine::RefPtr<engine::Label> m_ruby_num;
    shop_support::RefreshTimer m_labelCountdown;
};
