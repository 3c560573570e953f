// The title screen ("title.ccbi"): loads master and user data when it starts, logs in once the
// authentication has succeeded (again after every failed login), and on a tap leads to the main
// menu, or explains why it cannot: offline play is offered to a player who has registered a
// name, a new player is told to connect.
//
// The first launch of a day (ApiManager::isLoginToday false) logs in the rewarded-video way
// first (requestVideoLogin): the day's bonus then comes with the login-bonus dialog, which
// offers a video for as much again, over the title; the full login follows, and the player taps
// through to the main menu once the dialog is closed. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace kestro {
class KRScene;
}

class TitleUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum LoginState {
        kWaitingForAuth = 0,
        kLoginRequested = 1,
        kLoggedIn = 2,
        kVideoLoginRequested = 3,
        kVideoLoggedIn = 4,  // the full login is asked for at the next frame
    };
    // Music of the title, looping.
    static constexpr const char* kTitleMusic = "bgm/title.m4a";
    static constexpr const char* kAnnounceLayout = "announce.ccbi";

    static TitleUI* create();

    int getLoginState() const { return m_loginState; }

    void onStart() override;
    void update(float dt) override;
    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;

protected:
    TitleUI();
    ~TitleUI() override = default;

private:
    friend TitleUI* kestro::createLayoutNode<TitleUI>();
    void _clear();
    // Leaves for the main menu, whose first screen is the menu's own.
    void _openMainMenu();

    int m_loginState;
};
