#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

// The notice that the player received rubies ("get_ruby.ccbi"), shown by the story player when
// finishing a story granted some. "title" holds a message key in the layout and shows its text;
// "ruby_num" shows the rubies the player holds, refreshed every 0.3 seconds. The button with id
// 1 closes it. Main thread only.
class GetRubyUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr float kRefreshSeconds = 0.3f;

    static GetRubyUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;
    void update(float dt) override;

protected:
    GetRubyUI();
    ~GetRubyUI() override;

private:
    friend GetRubyUI* kestro::createLayoutNode<GetRubyUI>();

    void _clear();
    void _destroy();
    void _refreshRubies();

    engine::RefPtr<engine::Label> m_title;
    engine::RefPtr<engine::Label> m_rubyNum;
    float m_countdown;
};
