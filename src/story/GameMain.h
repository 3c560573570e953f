#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"

namespace kestro {
class KRTransition;
}
class GameText;
class QuestionUI;
class SceneMasterData;

// The story screen ("game/game_main.ccbi"): it shows the current page of GameManager (the
// background with its colour treatment, quake and rule transitions, the characters, the speaker's
// name plate, the text window or the question) and drives the reading with a per-frame state
// machine. GameManager holds every piece of story state; this node only asks it for the page
// when the data is ready, tells it when the page is on screen (`endResourceLoad`) and when the
// reader wants to go on (`next`, `choice`, `back`).
//
// Members bound from the layout: "background" (KRTransition), "game_ui" (the overlay buttons),
// "game_text" (GameText), "question_ui" (QuestionUI), "character_node" (the container of the
// page's Character sprites) and "episode_id" (kept, not used); every "krButton..." member reports
// its taps here, and only the full-screen tap area (id -1) counts.
//
// At the last page a tap starts the end-of-story sequence: the completion report and a status
// refresh to the server (each retried from the start on failure), the ruby announcement
// ("get_ruby.ccbi") when rubies were granted, then either the story-end dialog (a next chapter
// exists; when it closes the page is set up anew, with the title card when it opened the next
// chapter) or the episode's completion report and GameManager::endGame(). The node stays locked
// from the start of the sequence until its dialogs are answered.
//
// A page that carries a ticket count (SceneMasterData::getTicketNum, "@ticket" in the story
// source) opens only once a story ticket was spent on it: reading onto it unpaid opens the
// ticket confirmation (ConsumeTicket, category 1), or the out-of-tickets menu
// ("game/ticket_menu.ccbi") when the player holds none; its points exchange, once closed, has
// the page looked at again. A spent ticket shows the page; a cancel (or a spend that did not go
// through) goes back a page, or leaves the story from its first page. A page paid once (the
// user scene record's asset 1) opens freely ever after.
//
// Main thread only. Server answers keep the node alive (they hold a reference) until they run.
class GameMain : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    // Player states, evaluated once per frame.
    static constexpr int kStateIdle = 0;      // page on screen, waiting for the reader
    static constexpr int kStateNewPage = 1;   // display reset, then one frame of delay
    static constexpr int kStateDelay = 2;     // one frame of delay
    static constexpr int kStateWaitData = 3;  // waiting for GameManager's page data
    static constexpr int kStateRuleTransition = 6;
    static constexpr int kStateEffect = 7;       // quake or another effect running
    static constexpr int kStateQuestion = 8;     // question shown, waiting for an answer
    static constexpr int kStateShowText = 9;     // the text goes into the window
    static constexpr int kStateCharacters = 11;  // character animations running
    static constexpr int kStateTicket = 12;      // the page waits for a story ticket

    // Where the end-of-story sequence stands; for the scripted reader and tests.
    enum class EndStep {
        None,           // not started
        Reporting,      // the completion report and the status refresh are under way
        Announcing,     // the ruby announcement is open
        StoryEnd,       // the next chapter exists: the story-end dialog's turn
        EpisodeReport,  // the episode's completion report is under way
        Finished,       // GameManager::endGame() has been called
    };

    static GameMain* create();

    // Applies the text window opacity (0 to 1).
    void updateTextOpacity(float opacity);
    // The same with GameManager's stored setting.
    void updateTextOpacityByGameManager();
    // Sets up the current page now (the page setup of the state machine).
    void loadSceneData();
    // The end-of-story sequence.
    void endGame();

    int getState() const { return m_state; }
    // The text of the page on screen, as GameManager assembled it.
    const std::string& getText() const { return m_text; }
    float getAutoTimer() const { return m_autoTimer; }
    EndStep getEndStep() const { return m_endStep; }

    kestro::KRTransition* getBackground() const { return m_background.get(); }
    GameText* getGameText() const { return m_gameText.get(); }
    QuestionUI* getQuestionUI() const { return m_questionUI.get(); }
    engine::Node* getCharacterNode() const { return m_characterNode.get(); }
    engine::Node* getGameUI() const { return m_gameUI.get(); }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void completedAnimationSequenceNamed(const std::string& name) override;
    void onStart() override;
    void update(float dt) override;

protected:
    GameMain();
    ~GameMain() override;

private:
    friend GameMain* kestro::createLayoutNode<GameMain>();

    void _clear();
    void _destroy();

    // Empties the text, hides the name plate and the question.
    void _resetDisplay();
    void _loadSceneData();
    // Whether the current page waits for a story ticket the player has not spent on it.
    bool _isUnpaidTicketPage() const;
    void _openTicketGate();
    void _leaveTicketPage();
    // What the full-screen tap and the overlay's Space and Enter do: end auto or skip when one
    // runs, otherwise `_next`.
    void _advance();
    // Advance: the next part of the text, the next page, or at the last page the end sequence.
    void _next();
    // One page back (reverse reading).
    void _back();
    // The chapter title card, on the first page of a story.
    void _openTitleScreen();
    void _loadCharacterData();
    void _removeCharacters();
    bool _isCharacterAnimating() const;
    // Counts the auto timer up and, when it has run past the interval, steps (back in reverse
    // mode, forward otherwise).
    void _runAutoTimer(float dt);
    void _showText(bool show);
    // The name plate of `page`: shown for a speaker id of 1 or more.
    void _showSpeaker(const SceneMasterData* page);
    // One diagnostic line when the page's speaker is not in the content.
    void _checkSpeaker(const SceneMasterData* page) const;

    // The steps of the end-of-story sequence after the server has heard of the completion.
    void _afterStoryComplete(int rubies);
    void _afterRubyAnnouncement();
    // The story-end dialog, which offers the next chapter; when it has closed, the page is set
    // up again (the chapter it opened, or this one).
    void _openStoryEnd();
    void _afterStoryEnd();
    void _completeEpisode();
    void _finishStory();

    engine::RefPtr<kestro::KRTransition> m_background;
    engine::RefPtr<engine::Node> m_gameUI;
    engine::RefPtr<GameText> m_gameText;
    engine::RefPtr<QuestionUI> m_questionUI;
    engine::RefPtr<engine::Node> m_characterNode;
    engine::RefPtr<engine::Node> m_episodeId;

    int m_state;
    std::string m_text;
    float m_autoTimer;
    EndStep m_endStep;
};
