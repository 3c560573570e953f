#pragma once

#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "shop/ShopSupport_internal.h"

namespace engine {
class Label;
}

// The confirmation before rubies are spent ("consume_ruby.ccbi"), opened through
// SceneManager::openConsumeRuby: the question ("message"), the rubies it costs
// ("consume_ruby") and the rubies the player holds ("ruby_num", redrawn every 0.3 seconds, so
// rubies bought meanwhile appear at once).
//
// Buttons: 1 consumes, when the player holds enough rubies (otherwise the not-enough-rubies
// notice opens and this dialog stays); 2 cancels; 3 opens the shop on its ruby tab and stays.
// Once the dialog has closed, the consume or the cancel callback runs; a touch outside counts as
// cancel. The rubies are not spent here: the consume callback sends the spend. Main thread only.
class ConsumeRubyUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr int kChoiceConsume = 1;
    static constexpr int kChoiceCancel = 2;

    static ConsumeRubyUI* create();

    void setMessage(const std::string& text);
    void setConsumeRuby(int rubies);
    void setCallback(std::function<void()> consume, std::function<void()> cancel);
    int getConsumeRuby() const { return m_consumeRuby; }
    int getChoice() const { return m_choice; }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;
    void onEnd() override;
    void update(float dt) override;

protected:
    ConsumeRubyUI();
    ~ConsumeRubyUI() override;

private:
    friend ConsumeRubyUI* kestro::createLayoutNode<ConsumeRubyUI>();

    void _clear();
    void _destroy();
    void _updateLabels();

    engine::RefPtr<engine::Label> m_message;
    engine::RefPtr<engine::Label> m_consume_ruby;
    engine::RefPtr<engine::Label> m_ruby_num;
    engine::RefPtr<engine::Node> m_two_button_node;
    int m_consumeRuby;
    int m_choice;
    bool m_closing;
    shop_support::RefreshTimer m_labelCountdown;
    std::function<void()> m_consumeCallback;
    std::function<void()> m_cancelCallback;
};
