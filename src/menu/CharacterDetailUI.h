// One hero's page ("character_explanation.ccbi"): start or continue the hero's episode, its
// stills and endings, reset the route to chapter 9, the shop. The episode is the story state's
// current one. Ids 2 to 6 lock the screen until what they started has finished. Main thread
// only.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

class CharacterDetailUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBack = 1,
        kShop = 2,
        kStills = 3,
        kStart = 4,
        kReset = 5,
        kEndings = 6,
    };
    // The chapter a route opens at and is reset to.
    static constexpr int kRouteStartChapter = 9;
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";

    static CharacterDetailUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kBack; }
    void onStart() override;

protected:
    CharacterDetailUI();
    ~CharacterDetailUI() override;

private:
    friend CharacterDetailUI* kestro::createLayoutNode<CharacterDetailUI>();
    void _clear();
    void _startGame(int episodeId);
    void _reset(int episodeId);
    void _unlockWithMessage(const char* key);

    engine::RefPtr<engine::Node> m_heroNodes[4];
    engine::RefPtr<engine::Label> m_ticketLabel;
    engine::RefPtr<engine::Node> m_background;
    engine::RefPtr<engine::Node> m_first;
    engine::RefPtr<engine::Node> m_normal;
    engine::RefPtr<engine::Node> m_purchased;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttons;
};
