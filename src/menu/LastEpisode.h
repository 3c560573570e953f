// The ending stories of the current episode's chapter 12 ("last_episode.ccbi"). A paid ending
// that is neither completed nor bought costs rubies, confirmed by the player and spent on the
// server before a further tap plays it; "non_twins" is always free. Endings replayed from here
// never write the episode's save. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

class LastEpisode : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kBack = 1,
        kShop = 2,
        kGoodEnd = 3,
        kHappyEnd = 4,
        kTwinsEnd = 5,
        kNonTwinsEnd = 6,
    };
    static constexpr int kEndingChapter = 12;

    static LastEpisode* create();

    // The store's id of a paid ending: package name, "_EPISODE", the episode, "_", the name.
    static std::string billingId(int episodeId, const std::string& name);

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kBack; }
    void onStart() override;

protected:
    LastEpisode();
    ~LastEpisode() override;

private:
    friend LastEpisode* kestro::createLayoutNode<LastEpisode>();
    void _clear();
    void _startGame(const std::string& name);
    void _play(const std::string& name);
    // Asks the player to spend `price` rubies with the text of `key`; exactly one of the two
    // runs.
    void _confirmRubies(const char* key, int price, std::function<void()> yes, std::function<void()> no);

    engine::RefPtr<engine::Node> m_heroNodes[4];
    engine::RefPtr<engine::Label> m_ticketLabel;
};
