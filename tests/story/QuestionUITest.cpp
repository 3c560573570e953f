// The question panel from its shipped layout, with its answers read from the choice item
// sub-layout: which answers are offered and how, answers taken by taps through the touch
// dispatcher, the ruby counter, the one-time explanations, and a reference image of a question
// page with a premium answer. Buying answers from the server is QuestionPurchaseTest's.
#include "story/QuestionUI.h"

#include <string>
#include <vector>

#include "StoryScreenTestSupport.h"
#include "engine/layout/AnimationManager.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "framework/KRButton.h"
#include "framework/KRUIManager.h"
#include "framework/PopupMessage.h"
#include "story/Character.h"
#include "story/ChoiceItem.h"
#include "story/GameText.h"
#include "tests/engine/RenderTestSupport.h"

namespace kestro_test {
namespace {

using Answer = GameManager::QuestionData;

// The JSON that bought() builds spells this episode out as a literal 2, so the two must change
// together; otherwise purchases are recorded for another episode than the one SetUp selects.
constexpr int kEpisode = 2;
// Where the answer buttons stand on screen.
const engine::Vec2 kAnswerAt[] = {{320, 640}, {320, 520}, {320, 400}};

// Fills QuestionData by position, so swapping its integer fields would still compile but mix up
// the values. answer("断る", 5) gives 6 and 5 as the two page numbers, with price 0 and an empty
// billing id, which the tests treat as a free answer.
Answer answer(const std::string& text, int choicePage, int ruby = 0, const std::string& billing = "") {
    return Answer{text, choicePage + 1, choicePage, ruby, billing};
}

// The tests act on shared managers (rubies, tutorial flags, purchases, auto mode) as well as on
// the panel, so SetUp gives each test the same known start.
class QuestionUITest : public StoryScreenTest {
protected:
    void SetUp() override {
        StoryScreenTest::SetUp();
        GameManager::getInstance()->setEpisodeId(kEpisode);
        // Set before any panel is built, because the panel reads the count when it starts. 40
        // covers the price of 30 used by most premium answers here; tests about too few rubies
        // lower it themselves.
        status()->setRubyNum(40);
        // The explanations have been seen, unless a test says otherwise.
        TutorialManager::getInstance()->setFlags(QuestionUI::kTutorialChoice |
                                                 QuestionUI::kTutorialPremiumChoice);
    }

    QuestionUI* panel() { return show<QuestionUI>("game/question.ccbi"); }

    // The player has bought these answers of the episode (chapter 0: no story is open).
    static void bought(const std::vector<std::string>& billingIds) {
        // The list starts as "[", so a length above 1 means that an entry is already in it and a
        // comma is due. Two ids give [{...},{...}] and no ids give []. The ids go in unescaped and
        // so must not contain quotes or backslashes.
        std::string list = "[";
        for (const std::string& id : billingIds) {
            list += (list.size() > 1 ? "," : "") +
                    std::string(R"({"episode_id":2,"chapter_id":0,"billing_id":")") + id + "\"}";
        }
        engine::JsonPtr json(Json::parse(list + "]"));
        UserDataManager::getInstance()->responsePurchasedChoice(json.get());
    }
    // Collects the buttons below the node depth first: a button comes before the buttons inside
    // it, and siblings keep their child order. The layout test relies on this order when it
    // compares the ids. The node passed in is not itself tested.
    static std::vector<kestro::KRButton*> buttonsOf(engine::Node* node) {
        std::vector<kestro::KRButton*> found;
        for (engine::Node* child : node->getChildren()) {
            if (auto* button = dynamic_cast<kestro::KRButton*>(child)) {
                found.push_back(button);
            }
            for (kestro::KRButton* inner : buttonsOf(child)) {
                found.push_back(inner);
            }
        }
        return found;
    }
    // Looks at the direct children of the dialog layer and skips dialogs of other types. The
    // pointers are borrowed from the layer, so fetch them again after dialogs have been closed.
    static std::vector<PopupMessage*> popups() {
        std::vector<PopupMessage*> found;
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* popup = dynamic_cast<PopupMessage*>(child)) {
                found.push_back(popup);
            }
        }
        return found;
    }
    // Walks the separate list that popups() returns, so a dialog leaving the layer cannot disturb
    // the loop. The steps afterwards give the closing half a second to finish before the caller
    // goes on.
    static void closePopups() {
        for (PopupMessage* popup : popups()) {
            kestro::KRUIManager::s_pInstance->endDialog(popup, nullptr);
        }
        step(30);
    }
    // Steps until the panel has an answer, at most a second.
    static void stepUntilChoiced(const QuestionUI* question) {
        // Running out of frames raises no failure here, so the caller has to check isChoiced() or
        // the answer afterwards.
        for (int frame = 0; frame < 60 && !question->isChoiced(); ++frame) {
            step();
        }
    }
};

TEST_F(QuestionUITest, LayoutGivesThreeAnswersAndButtonsThatReportToThePanel) {
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    // Answers are numbered from 1, while the vectors given to setChoice start at 0.
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        ChoiceItem* item = question->getChoiceItem(number);
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->getNormalText(), nullptr);
        EXPECT_NE(item->getPremiumText(), nullptr);
        EXPECT_NE(item->getRubyNum(), nullptr);
        engine::AnimationManager* timelines = dynamic_cast<engine::AnimationManager*>(item->getUserObject());
        ASSERT_NE(timelines, nullptr);
        // The pressed look must exist in the layout, since a tapped answer is taken when that
        // timeline has ended.
        EXPECT_GE(timelines->getSequenceId(ChoiceItem::kPressedTimeline), 0);
        // The item sits in the button that chooses it, which is what is shown or hidden.
        auto* button = dynamic_cast<kestro::KRButton*>(item->getParent());
        ASSERT_NE(button, nullptr);
        // Buttons carry the negated answer number: answer 2 reports -2.
        EXPECT_EQ(button->getButtonId(), -number);
    }
    // Numbers just outside 1 to 3 give null rather than a neighbouring item.
    EXPECT_EQ(question->getChoiceItem(0), nullptr);
    EXPECT_EQ(question->getChoiceItem(4), nullptr);
    std::vector<int> ids;
    // The panel must be the listener of every button below it, the shop button included, or taps
    // would not reach it. Comparing the whole id list also catches an extra, missing or reordered
    // button.
    for (kestro::KRButton* button : buttonsOf(question)) {
        EXPECT_EQ(button->getListener(), question);
        ids.push_back(button->getButtonId());
    }
    EXPECT_EQ(ids, (std::vector<int>{-1, -2, -3, QuestionUI::kShopButton}));
    ASSERT_NE(question->getRubyNum(), nullptr);
    EXPECT_EQ(question->getRubyNum()->getString(), "40");  // refreshed when the panel starts
}

TEST_F(QuestionUITest, OffersUpToThreeAnswersEachInItsLook) {
    // Recorded before setChoice, which is when the items get their premium or free look.
    bought({"bought-here"});
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        // This list has three entries per case, one for each position, while the premium list may
        // stop at the last answer offered.
        std::vector<bool> shown;
        std::vector<bool> premium;
        bool counter;
    };
    const Case cases[] = {
        {"two free answers",
         {answer("手伝う", 3), answer("断る", 5)},
         {true, true, false},
         {false, false},
         false},
        {"one answer", {answer("うなずく", 3)}, {true, false, false}, {false}, false},
        {"a premium answer",
         {answer("手伝う", 3), answer("黙ってうなずく", 5, 30, "choice-b"), answer("断る", 7)},
         {true, true, true},
         {false, true, false},
         true},
        {"a priced answer already bought here",
         {answer("手伝う", 3), answer("黙ってうなずく", 5, 30, "bought-here")},
         {true, true, false},
         {false, false},
         false},
        {"more than three: the rest are not offered",
         {answer("一", 3), answer("二", 5), answer("三", 7), answer("四", 9, 10, "choice-d")},
         {true, true, true},
         {false, false, false},
         false},
    };
    // One panel serves all cases in turn, so whatever an earlier case leaves behind would show up.
    // After the premium case, for example, the counter and the third button must disappear again.
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        question->setChoice(c.answers);
        EXPECT_FALSE(question->isChoiced());
        // The counter follows the answers on offer: in the last case the fourth answer costs 10
        // rubies, but it has no position, so the counter stays hidden.
        EXPECT_EQ(question->isRubyCounterVisible(), c.counter);
        for (int number = 1; number <= 3; ++number) {
            SCOPED_TRACE(number);
            ChoiceItem* item = question->getChoiceItem(number);
            EXPECT_EQ(item->getParent()->isVisible(), c.shown[number - 1]);
            // Must come before the premium list is read: the "one answer" case has a single entry
            // there, and number 2 would index past its end.
            if (!c.shown[number - 1]) {
                continue;
            }
            const Answer& given = c.answers[number - 1];
            const bool premium = c.premium[number - 1];
            EXPECT_EQ(item->isPremium(), premium);
            EXPECT_EQ(item->isPremiumShown(), premium);
            // The normal and the premium look exclude each other, so the group around the normal
            // text is hidden exactly when the answer is premium.
            EXPECT_EQ(item->getNormalText()->getParent()->isVisible(), !premium);
            engine::Label* text = premium ? item->getPremiumText() : item->getNormalText();
            EXPECT_EQ(text->getString(), given.text);
            if (premium) {
                EXPECT_EQ(item->getRubyNum()->getString(), std::to_string(given.ruby));
            }
            // The item must hold the data of the answer at its own position, not just show the
            // right text.
            EXPECT_EQ(item->getData().choicePageId, given.choicePageId);
            EXPECT_EQ(item->getData().billingId, given.billingId);
        }
    }
}

TEST_F(QuestionUITest, AnswerTextsAreFittedFromTheLayoutSizeEachTime) {
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    ChoiceItem* item = question->getChoiceItem(1);
    // Read before the first setChoice, while the label still has the size given by the layout.
    const float layoutSize = item->getNormalText()->getSystemFontSize();
    const std::string longText =
        "灯台の古いランプを一緒に直そうと、港の倉庫まで走って彼を呼びに行き、夜が明けるまで手伝うと約束する";
    // The long text has to come first: if fitting started from the previous size instead of the
    // layout size, the short text below would stay small.
    question->setChoice({answer(longText, 3)});
    const float fitted = item->getNormalText()->getSystemFontSize();
    EXPECT_LE(fitted, 25.0f);
    EXPECT_LE(item->getNormalText()->getContentSize().height, ChoiceItem::kTextHeight);
    EXPECT_FLOAT_EQ(item->getNormalText()->getDimensions().width, ChoiceItem::kTextWidth);
    // A short answer afterwards is not left at the small size.
    question->setChoice({answer("はい", 3)});
    EXPECT_FLOAT_EQ(item->getNormalText()->getSystemFontSize(), layoutSize);
}

TEST_F(QuestionUITest, TappedAnswerIsTakenAfterItsPressedLookAndOtherTapsWait) {
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    question->setChoice({answer("手伝う", 3), answer("断る", 5)});
    // Auto mode is switched on so that the test can tell which tap ends it.
    GameManager::getInstance()->startAuto();

    // The third position holds no answer: nothing happens.
    tap(kAnswerAt[2]);
    // With two answers the third button is hidden, so the tap must neither make the panel busy nor
    // end auto mode.
    EXPECT_FALSE(question->isBusy());
    EXPECT_TRUE(GameManager::getInstance()->isAuto());

    tap(kAnswerAt[1]);
    EXPECT_TRUE(question->isBusy());
    EXPECT_FALSE(GameManager::getInstance()->isAuto());  // choosing ends auto mode
    EXPECT_FALSE(question->isChoiced());                 // not before the pressed look is over
    tap(kAnswerAt[0]);                                   // ignored while the first is handled
    // Answer 2 was tapped first and answer 1 while the panel was busy, so a second tap that got
    // through would show up as answer 1.
    stepUntilChoiced(question);
    EXPECT_TRUE(question->isChoiced());
    EXPECT_EQ(question->getAnswer(), 2);
    EXPECT_FALSE(question->isBusy());
    auto* timelines = dynamic_cast<engine::AnimationManager*>(question->getChoiceItem(2)->getUserObject());
    EXPECT_EQ(timelines->getLastCompletedSequenceName(), "pressed");
    EXPECT_EQ(timelines->getDelegate(), nullptr);  // the item stopped listening
    // Extra frames, so that an ignored tap taking effect late would still be noticed.
    step(30);
    EXPECT_EQ(question->getAnswer(), 2);

    // The next question starts without an answer; its first answer is taken the same way.
    question->setChoice({answer("行く", 9), answer("残る", 11), answer("待つ", 13)});
    EXPECT_FALSE(question->isChoiced());
    tap(kAnswerAt[0]);
    stepUntilChoiced(question);
    EXPECT_EQ(question->getAnswer(), 1);

    // A question given while an answer is still being taken: that answer is not this one's.
    question->setChoice({answer("行く", 15), answer("残る", 17)});
    tap(kAnswerAt[1]);
    // Replaces the question while answer 2 of the old one is still showing its pressed look. The
    // steps that follow give that look time to end; the new question must then be neither answered
    // nor busy.
    question->setChoice({answer("話す", 19), answer("黙る", 21)});
    step(30);
    EXPECT_FALSE(question->isChoiced());
    EXPECT_FALSE(question->isBusy());
}

TEST_F(QuestionUITest, PremiumAnswerNeedsTheRubiesAndABoughtOneIsFree) {
    struct Case {
        int rubies;
        bool valid;
    };
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    question->setChoice({answer("手伝う", 3), answer("黙ってうなずく", 5, 5, "choice-b")});
    ChoiceItem* item = question->getChoiceItem(2);
    // The price is 5: with 4 rubies the answer is not valid, with exactly 5 it is. setChoice is
    // not repeated between the cases, so isValid() has to look at the current count each time.
    for (const Case& c : {Case{4, false}, Case{5, true}, Case{6, true}, Case{0, false}}) {
        SCOPED_TRACE(c.rubies);
        status()->setRubyNum(c.rubies);
        EXPECT_EQ(item->isValid(), c.valid);
    }

    // Too few rubies: no answer is taken and the question stays open for another tap.
    status()->setRubyNum(4);
    tap(kAnswerAt[1]);
    step(30);
    EXPECT_FALSE(question->isChoiced());
    EXPECT_FALSE(question->isBusy());

    // Bought for this episode and chapter: chosen like a free answer, without the counter.
    bought({"choice-b"});
    // The question is given again after the purchase is recorded, so that the item is set up as a
    // free answer.
    question->setChoice({answer("手伝う", 3), answer("黙ってうなずく", 5, 5, "choice-b")});
    EXPECT_FALSE(item->isPremium());
    EXPECT_FALSE(question->isRubyCounterVisible());
    tap(kAnswerAt[1]);
    stepUntilChoiced(question);
    EXPECT_EQ(question->getAnswer(), 2);
    // The count is still 4, less than the price of 5, which shows that a bought answer neither
    // needs rubies nor takes any.
    EXPECT_EQ(status()->getRubyNum(), 4);
}

// The notice of too few rubies can outlive the panel that opened it: a scene switch takes the
// story screen, and the panel with it, before the dialogs; the notice's end function still
// answers the panel, which it holds.
TEST_F(QuestionUITest, ANoticeThatOutlivesThePanelAnswersItSafely) {
    kestro::KRResourceManager::s_pInstance->loadCcbi("game/not_enough_ruby.ccbi", 1);
    // Built and added to the game layer by hand, so that the scene switch below removes the panel
    // together with that layer's other children.
    QuestionUI* question = build<QuestionUI>("game/question.ccbi");
    ASSERT_NE(question, nullptr);
    kestro::KRUIManager::s_pInstance->getGameLayer()->addChild(question);
    step(2);
    question->setChoice({answer("手伝う", 3), answer("黙ってうなずく", 5, 5, "choice-b")});
    status()->setRubyNum(4);
    tap(kAnswerAt[1]);
    step(30);
    engine::Node* dialogs = kestro::KRUIManager::s_pInstance->getDialogLayer();
    // The notice has to be open at this point, or the switch would not exercise a dialog that
    // outlives its panel.
    ASSERT_FALSE(dialogs->getChildren().empty());
    // The switch takes the panel off the stage, so question must not be used after this.
    manager->replaceScene(RecordingScene::create("menu", &journal));
    step(4);
    // The new scene must have begun and both layers must be empty, so neither the panel nor the
    // notice is left behind.
    EXPECT_EQ(journal, (std::vector<std::string>{"begin menu"}));
    EXPECT_TRUE(dialogs->getChildren().empty());
    EXPECT_TRUE(kestro::KRUIManager::s_pInstance->getGameLayer()->getChildren().empty());
}

TEST_F(QuestionUITest, RubyCountIsRefreshedEveryThreeTenthsOfASecond) {
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    question->setChoice({answer("手伝う", 3), answer("黙ってうなずく", 5, 30, "choice-b")});
    EXPECT_EQ(question->getRubyNum()->getString(), "40");
    step(3);
    // Changed partway through an interval, so that the old number staying on screen shows that the
    // label follows the timer and not the setter. The counts add up at 60 frames a second: 3 + 12
    // = 15 frames are 0.25 s, and 4 more make 19, about 0.32 s.
    status()->setRubyNum(77);
    step(12);  // 0.25 s on stage
    EXPECT_EQ(question->getRubyNum()->getString(), "40");
    step(4);  // past 0.3 s
    EXPECT_EQ(question->getRubyNum()->getString(), "77");
}

TEST_F(QuestionUITest, ExplanationsAreShownOnceEach) {
    // Clears the flags that SetUp set, so both explanations are still due.
    TutorialManager::getInstance()->setFlags(0);
    const std::vector<Answer> free = {answer("手伝う", 3), answer("断る", 5)};
    const std::vector<Answer> premium = {answer("手伝う", 3), answer("黙ってうなずく", 5, 30, "choice-b")};
    struct Step {
        const char* what;
        const std::vector<Answer>* answers;
        const char* message;  // nullptr: no popup
    };
    // The order matters, as each step builds on the flags left by the ones before. The first
    // question brings just the general explanation although it has a premium answer; the premium
    // one waits for the next question that offers such an answer.
    const Step steps[] = {
        {"the first question ever, with a premium answer", &premium, "MS_TUTORIAL_CHOICE"},
        {"a question without premium answer", &free, nullptr},
        {"the first premium answer after it", &premium, "MS_TUTORIAL_PREMIUM_CHOICE"},
        {"later questions", &premium, nullptr},
        {"later questions", &free, nullptr},
    };
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        question->setChoice(*s.answers);
        // Read without a step in between: the popup must already be on the dialog layer when
        // setChoice returns.
        const std::vector<PopupMessage*> shown = popups();
        if (s.message == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // Without a message text the key itself is shown.
            EXPECT_EQ(shown[0]->getMessage(), s.message);
            EXPECT_EQ(shown[0]->getTitle(), "");
        }
        // Clears the layer, so that the next step counts its own popups alone.
        closePopups();
    }
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(QuestionUI::kTutorialChoice));
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(QuestionUI::kTutorialPremiumChoice));
}

TEST_F(QuestionUITest, QuestionPageWithPremiumAnswerMatchesItsReferenceImage) {
    engine::JsonPtr characters(Json::parse(R"([{"character_id": 2,
        "positions": [{"position_id": 3, "x-pt": 0.73, "y-pt": 0, "scale-pt": 1}],
        "images": [{"expression_id": 1, "style_id": 2, "image": "chara/minato/work_normal.png"}]},
        {"character_id": 7,
        "positions": [{"position_id": 1, "x-pt": 0.27, "y-pt": 0, "scale-pt": 1}],
        "images": [{"expression_id": 2, "style_id": 1, "image": "chara/chizuru/casual_smile.png"}]}])"));
    // Has to be in place before the characters are set up below. Their ids must match an entry
    // here: character 7 with style 1 and expression 2 stands for casual_smile.png at position 1.
    MasterDataManager::getInstance()->setCharacterMasterData(characters.get());
    engine::Sprite* background = engine::Sprite::create("bg/lighthouse_evening.png");
    ASSERT_NE(background, nullptr);
    // Puts the lower left corner of the picture, not its centre, at the node's position.
    background->setAnchorPoint({0, 0});
    addToStage(background);
    SceneMasterData::CharacterStatus left;
    left.characterId = 7;
    left.positionId = 1;
    left.characterStyleId = 1;
    left.expressionId = 2;
    SceneMasterData::CharacterStatus right;
    right.characterId = 2;
    right.positionId = 3;
    right.characterStyleId = 2;
    right.expressionId = 1;
    // Background, characters, text and panel are added in drawing order, each over the ones
    // before, so reordering them would change the picture.
    for (const auto& standing : {left, right}) {
        Character* character = show<Character>("game/character.ccbi");
        ASSERT_NE(character, nullptr);
        character->setCharacterData(standing);
    }
    GameText* text = show<GameText>("game/game_text.ccbi");
    ASSERT_NE(text, nullptr);
    text->setSpeakerName("湊");
    text->setText("「灯台のランプ、直すのを手伝ってくれるか？」");
    QuestionUI* question = panel();
    ASSERT_NE(question, nullptr);
    // The premium answer sits between two free ones, so the image covers both looks and, with it,
    // the ruby counter.
    question->setChoice({answer("「もちろん」と答える", 3), answer("黙ってうなずく", 5, 30, "choice-b"),
                         answer("「少し考えさせて」", 7)});
    // Lets the panel run a frame with its new answers before the picture is taken.
    step();
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "story_question_premium"));
}

}  // namespace
}  // namespace kestro_test
