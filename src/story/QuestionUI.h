#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "framework/KRButton.h"
#include "framework/KRNode.h"
#include "story/GameManager.h"

namespace engine {
class Label;
}
class ChoiceItem;

// The question panel of the story player ("game/question.ccbi", the player's member
// "question_ui"): up to three answers ("choice1" to "choice3", ChoiceItem sub-layouts, each inside
// the button that chooses it: ids -1, -2, -3) and, while a premium answer is on offer, the
// player's ruby count ("ruby_num"; its grandparent is the counter that is shown or hidden) with
// a link to the shop (button id 2). Every "krButton..." member gets the panel as listener.
//
// The player hands the answers over with `setChoice` and polls `isChoiced` every frame. A tap on
// a free answer plays its "pressed" look and then takes it; a premium answer is bought first
// (ChoiceItem::choice) and taken once the server granted it; when the server refuses, the rubies
// and the question stay as they were and the player may choose again. Without enough rubies the
// panel is to offer more (the not-enough-rubies dialog of the economy's screens, not there yet:
// meanwhile the question is simply offered again). While a tap is being handled the panel
// ignores every other tap. The first question ever, and the first question with a premium
// answer after it, explain themselves once in a popup. Main thread only.
class QuestionUI : public kestro::KRNode, public kestro::KRButton::Listener {
public:
    static constexpr int kChoiceCount = 3;
    // Seconds between two refreshes of the ruby count.
    static constexpr float kRubyRefreshInterval = 0.3f;
    // Tutorial flags: the question explanation and the premium answer explanation were shown.
    static constexpr int kTutorialChoice = 4;
    static constexpr int kTutorialPremiumChoice = 8;
    static constexpr int kShopButton = 2;

    static QuestionUI* create();

    // Offers the first three answers of `list` (the rest are not shown) and clears the answer.
    void setChoice(const std::vector<GameManager::QuestionData>& list);
    // True once an answer has been taken; getAnswer() is then 1 to 3 (0 before).
    bool isChoiced() const { return m_answer >= 1; }
    int getAnswer() const { return m_answer; }
    // A tap is being handled (a pressed look, a purchase, a dialog).
    bool isBusy() const { return m_busy; }
    // Item 1 to 3, or nullptr (out of range or missing from the layout).
    ChoiceItem* getChoiceItem(int number) const;
    // Whether the ruby counter is shown.
    bool isRubyCounterVisible() const;
    engine::Label* getRubyNum() const { return m_ruby_num.get(); }

    bool onRegisterVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    bool onTap(kestro::KRButton* button, engine::Touch* touch) override;
    void onStart() override;
    void update(float dt) override;
    void completedAnimationSequenceNamed(const std::string& name) override;

protected:
    QuestionUI();
    ~QuestionUI() override;

private:
    friend QuestionUI* kestro::createLayoutNode<QuestionUI>();
    void _clear();
    void _destroy();
    // The tap on answer `number` (1 to 3).
    void _choose(int number);
    // The work started for question `question` is over: `number` is the answer taken (0 none)
    // and the panel takes taps again, unless it has been given another question since.
    void _answer(int question, int number);
    void _refreshRubyNum();
    void _showTutorial(bool premiumOnOffer);
    // Offers rubies when the player holds too few for a premium answer; `closed` runs once the
    // offer is over. The offer belongs to the economy's screens and is not shown yet: until then
    // the question is offered again at once.
    void _openNotEnoughRuby(const std::function<void()>& closed);
    // Opens the shop; the economy's screens are not there yet and the tap only sounds.
    void _openShop();

    engine::RefPtr<ChoiceItem> m_choice1;
    engine::RefPtr<ChoiceItem> m_choice2;
    engine::RefPtr<ChoiceItem> m_choice3;
    engine::RefPtr<engine::Label> m_ruby_num;
    bool m_busy;
    int m_answer;
    float m_refreshTimer;
    // Questions given so far.
    int m_questionCount;
};
