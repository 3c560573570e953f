// The hero selection ("charactersentaku.ccbi"): one button per hero (episodes 2 to 5, the
// button's id is the episode), back to the main menu, and an item to buy. Main thread only.
#pragma once

#include <string>

#include "framework/KRButton.h"
#include "framework/KRNode.h"

class CharacterSelectUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBack = 1,
        kFirstHero = 2,
        kLastHero = 5,
        kBuy = 6,
    };

    static CharacterSelectUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kBack; }

protected:
    CharacterSelectUI();

private:
    friend CharacterSelectUI* kestro::createLayoutNode<CharacterSelectUI>();
    void _clear();
    // Buys the item `sku` through the store; the status is refreshed once the server granted it.
    void _buy(const std::string& sku);
};
