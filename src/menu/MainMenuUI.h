// The main menu screen ("mainmenu.ccbi"): story tickets and rubies with the countdown to the next
// free ticket, the downloaded banner and its link, and the ways to settings, the shop, the
// prologue, the heroes, the saves and the publisher's pages. Buttons are told apart by their
// "id" property. Depends on the story state, the player's status, the saves, the banner service
// and the server client. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

class MainMenuUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBanner = -1,
        kSettings = 1,
        kShop = 2,
        kPrologue = 3,
        kCharacters = 4,
        kStoryReset = 5,
        kManualSave = 6,
        kRestore = 7,
        kFacebook = 8,
        kTwitter = 9,
        kInstagram = 10,
        kSaveMenu = 11,
        kRubyShop = 12,
    };
    // Seconds between two rewrites of the currency labels.
    static constexpr float kLabelInterval = 0.3f;

    static MainMenuUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void onEnd() override;
    void update(float dt) override;

    const std::string& getBannerLink() const { return m_bannerLink; }

protected:
    MainMenuUI();
    ~MainMenuUI() override;

private:
    friend MainMenuUI* kestro::createLayoutNode<MainMenuUI>();
    void _clear();
    void _startPrologue();
    void _updateAssetsNum();
    void _downloadImage();
    void _resetStory();
    void _openShop(int shopType);
    void _restore();

    engine::RefPtr<engine::Sprite> m_banner;
    engine::RefPtr<engine::Label> m_ticketNum;
    engine::RefPtr<engine::Label> m_rubyNum;
    engine::RefPtr<engine::Label> m_remainingTime;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttons;
    std::string m_bannerLink;
    int m_shownTicketNum;
    float m_labelCountdown;
};
