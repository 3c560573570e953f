// The dialog at the end of a chapter that another follows ("game/story_end.ccbi"): read the next
// chapter, read this one again, or stop. Both reading offers cost a story ticket, spent on the
// server; the dialog is locked from the tap until the server has answered, so a second tap
// spends nothing. Without a ticket the not-enough-ticket dialog opens instead. Opened by the
// story player's end-of-story sequence. Main thread only.
#pragma once

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace engine {
class Label;
}

class StoryEndUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    enum ButtonId {
        kStop = 1,
        kReadAgain = 2,
        kNextChapter = 3,
    };
    static constexpr const char* kNotEnoughTicketLayout = "game/not_enough_ticket.ccbi";
    static constexpr const char* kFontFile = "fonts/Migu-1C-Bold.ttf";

    static StoryEndUI* create();

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onEnd() override;

protected:
    StoryEndUI();
    ~StoryEndUI() override;

private:
    friend StoryEndUI* kestro::createLayoutNode<StoryEndUI>();
    void _clear();
    // The reading offers: the ticket check, then the server.
    void _read(bool nextChapter);
    void _onReadSucceeded();
    void _openNotEnoughTicket();
    void _confirmStop();

    engine::RefPtr<engine::Label> m_title;
};
