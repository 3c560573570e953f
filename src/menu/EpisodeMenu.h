// The twelve chapters of the current episode ("episode.ccbi"). A route that is not owned opens
// its chapters one after another: a chapter's button is active while every earlier chapter has
// been completed. Chapter 12 leads to the ending list once its story is open, and otherwise
// through the ending-ticket dialog. Main thread only.
#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

class EpisodeMenu : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kFirstChapter = 1,
        kLastChapter = 12,
        kBack = 13,
        kShop = 14,
    };
    static constexpr const char* kEndingTicketLayout = "game/consume_ticket.ccbi";

    static EpisodeMenu* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    int getBackButtonId() const override { return kBack; }
    void onStart() override;

protected:
    EpisodeMenu();
    ~EpisodeMenu() override;

private:
    friend EpisodeMenu* kestro::createLayoutNode<EpisodeMenu>();
    void _clear();
    void _updateChapterButtons(int episodeId);
    void _startChapter(int chapterId);
    void _openEnding();
    // Opens the ending-ticket dialog for the story; `closed` runs when it has closed. False when
    // the dialog cannot be shown.
    bool _openEndingTicketDialog(int storyId, std::function<void()> closed);

    engine::RefPtr<engine::Node> m_heroNodes[4];
    engine::RefPtr<engine::Label> m_ticketLabel;
    std::vector<engine::RefPtr<kestro::KRButton>> m_buttons;
};
