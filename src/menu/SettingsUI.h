// The settings menu ("settings.ccbi"), reached from the main menu: the ways to the name entry,
// how to play, the text size, the credits and back, and the publisher's pages on three social
// networks (their addresses are build settings). Buttons are told apart by their "id" property;
// the menu takes no lock, since every tap either replaces it or opens the browser. Depends on the
// screen manager, the story state's sounds, the browser bridge and the offer wall. Main thread
// only.
#pragma once

#include "framework/KRButton.h"
#include "framework/KRNode.h"

class SettingsUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kNameSetting = 1,
        kHowToPlay = 2,
        kTextSize = 3,
        kBack = 4,
        kCopyright = 5,
        kFacebook = 6,
        kTwitter = 7,
        kInstagram = 8,
    };

    static SettingsUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kBack; }

protected:
    SettingsUI();
    ~SettingsUI() override = default;

private:
    friend SettingsUI* kestro::createLayoutNode<SettingsUI>();
    void _clear();
};
