// The dialogs of the story player from the shipped layouts: the chapter title card (one chapter's
// title shown, taps only after its opening, a wipe to close), the ending and prologue cards (a
// second without closing, then a touch outside closes them and their close function runs) and
// the ruby notice (the player's rubies, closed by its button).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/text/Label.h"
#include "framework/KRTransition.h"
#include "shop/GetRubyUI.h"
#include "story/EndingTitle.h"

namespace player_test {
namespace {

class StoryCardsTest : public PlayerTest {
protected:
    StoryCardsTest() : PlayerTest(false) {}

    static void collectLabels(engine::Node* node, bool visibleOnly, std::vector<std::string>* texts) {
        if (visibleOnly && !node->isVisible()) {
            return;
        }
        if (auto* label = dynamic_cast<engine::Label*>(node)) {
            texts->push_back(label->getString());
        }
        for (engine::Node* child : node->getChildren()) {
            collectLabels(child, visibleOnly, texts);
        }
    }
    static std::vector<std::string> visibleTexts(engine::Node* node) {
        std::vector<std::string> texts;
        collectLabels(node, true, &texts);
        return texts;
    }
    static bool shows(engine::Node* node, const std::string& text) {
        const std::vector<std::string> texts = visibleTexts(node);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(StoryCardsTest, TheTitleCardShowsItsChapterAndWipesAwayOnATapOnceItHasOpened) {
    struct Case {
        int chapter;
        const char* title;
    };
    for (const Case& shown : {Case{1, "第一話"}, Case{3, "第三話"}, Case{12, "第十二話"}}) {
        SCOPED_TRACE(shown.chapter);
        auto* card = dynamic_cast<EpisodeTitle*>(
            kestro::KRUIManager::s_pInstance->beginDialog("episode/episode_title.ccbi"));
        ASSERT_NE(card, nullptr);
        card->setChapterId(shown.chapter);
        EXPECT_TRUE(shows(card, shown.title));
        int chapterTitles = 0;
        for (const std::string& text : visibleTexts(card)) {
            chapterTitles += text.rfind("第", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(chapterTitles, 1);

        // Locked while "auto" plays: a tap now does nothing.
        step(2);
        EXPECT_TRUE(card->isLocked());
        storyread::tapButton(card, -1);
        step(2);
        EXPECT_FALSE(card->isClosing());
        ASSERT_TRUE(stepUntil([card] { return !card->isLocked(); }));
        storyread::tapButton(card, -1);
        EXPECT_TRUE(card->isClosing());
        step(3);
        EXPECT_EQ(dialog(), card);  // the wipe takes its second
        ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }, 3));
    }
}

TEST_F(StoryCardsTest, EndingCardsCloseOnATouchOutsideOnlyAfterTheirFirstSecond) {
    for (const char* layout : {"episode/happy_end.ccbi", "episode/good_end.ccbi", "episode/twins_end.ccbi",
                               "episode/non_twins_end.ccbi", "episode/prologue.ccbi"}) {
        SCOPED_TRACE(layout);
        // Shared with the end function: a card left open by a failed step closes after this
        // loop's turn, when the screen stack goes.
        auto closedCount = std::make_shared<int>(0);
        const int& closed = *closedCount;
        auto* card = dynamic_cast<EndingTitle*>(
            kestro::KRUIManager::s_pInstance->beginDialog(layout, [closedCount] { ++*closedCount; }));
        ASSERT_NE(card, nullptr);
        step(30);
        storyread::tapAt(engine::Vec2(320, 60));
        step(10);
        EXPECT_EQ(dialog(), card);
        EXPECT_EQ(closed, 0);
        step(30);
        storyread::tapAt(engine::Vec2(320, 60));
        ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }, 3));
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(StoryCardsTest, TheRubyNoticeShowsTheRubiesHeldAndClosesByItsButton) {
    UserStatusData* status = UserDataManager::getInstance()->getUserStatusData();
    ASSERT_NE(status, nullptr);
    status->setRubyNum(12);
    auto* notice = dynamic_cast<GetRubyUI*>(kestro::KRUIManager::s_pInstance->beginDialog("get_ruby.ccbi"));
    ASSERT_NE(notice, nullptr);
    step();
    EXPECT_TRUE(shows(notice, "12"));
    EXPECT_TRUE(shows(notice, "ルビーを手に入れました！"));
    // The count follows the status while the notice is open.
    status->setRubyNum(15);
    step(20);
    EXPECT_TRUE(shows(notice, "15"));
    step(storyread::kDialogSettleFrames);
    storyread::tapAt(engine::Vec2(320, 100));  // outside: it stays
    step(5);
    EXPECT_EQ(dialog(), notice);
    ASSERT_TRUE(storyread::tapButton(notice, 1));
    ASSERT_TRUE(stepUntil([] { return dialog() == nullptr; }, 3));
}

}  // namespace
}  // namespace player_test
