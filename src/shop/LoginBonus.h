#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "net/ApiManager.h"

#include <vector>

namespace engine {
class Label;
}

// The login-bonus dialog ("login_bonus.ccbi"): the day's bonus in the label "message" (its
// layout text is the message key, a text taking one number) and, on button 2, a video that earns
// an extra bonus granted by the server ("060003"); button 1 closes. The video button is active
// only while the user status says a video may be watched. The dialog stays locked from the
// player's choice to watch until the server has answered and the status is refreshed, or until
// the video was cancelled, refused or unavailable. Opened by the video login; main thread only.
class LoginBonus : public kestro::KRNode,
                   public kestro::KRButton::Listener,
                   public ApiManager::LoginBonusDialog {
public:
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";

    static LoginBonus* create();

    void setLoginBonus(int bonus) override;

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override;
    void onStart() override;

    engine::Label* getMessageLabel() const { return m_message.get(); }
    const std::vector<kestro::KRButton*>& getButtons() const { return m_buttons; }

protected:
    LoginBonus();
    ~LoginBonus() override;

private:
    friend LoginBonus* kestro::createLayoutNode<LoginBonus>();
    void _clear();
    void _destroy();
    void _updateButtons();
    void _playVideo();
    void _requestVideoComplete();

    engine::RefPtr<engine::Label> m_message;
    // Children of this dialog, in the order read; not owned.
    std::vector<kestro::KRButton*> m_buttons;
    engine::RefPtr<kestro::KRNode> m_loading;
};
