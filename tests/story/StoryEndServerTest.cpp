// The story-end dialog against the reference server on loopback, over the shipped stories on
// both sides: the reader has finished a chapter on the server, taps an offer through the touch
// dispatcher, and the server spends one story ticket; the save it answers decides the chapter
// and the telling the game then reads. Without a ticket nothing reaches the server.
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "data/KRSQLiteUtil.h"
#include "data/UserSaveData.h"
#include "story/StoryEndUI.h"
#include "story/StoryMasterData.h"
#include "tests/net/ApiFixture.h"

namespace kestro_test {
namespace {

constexpr int kEpisode = 2;
constexpr int kChapter = 5;  // the next chapter has two tellings: the warmer one from 8 points
constexpr int kWarmPoint = 9;
constexpr int kWelcomeTickets = 8;

// The dialog's buttons on screen.
const engine::Vec2 kEndNext(320, 588);
const engine::Vec2 kEndAgain(320, 483);

class StoryEndServerTest : public ApiTest {
protected:
    StoryEndServerTest()
        : ApiTest({"--set",
                   std::string("KESTRO_SERVER_CONTENT_DB=") + KESTRO_BINARY_DIR + "/resources/tmp/main.db",
                   "--set", "KESTRO_SERVER_WELCOME_TICKETS=" + std::to_string(kWelcomeTickets)}) {}

    void SetUp() override {
        ApiTest::SetUp();
        KRSQLiteUtil::destroy();
        GameApplication application;
        ASSERT_TRUE(application.copyShippedDatabases());
        MasterDataManager::getInstance()->loadMasterData();
        kestro::KRResourceManager::s_pInstance->loadCcbi("game/story_end.ccbi", 1);
        authenticate();
        // The route read on the server up to the end of the chapter: each chapter opened (the
        // first free, the others a ticket each) and completed.
        for (int chapter = 1; chapter <= kChapter; ++chapter) {
            ASSERT_EQ(call([chapter](auto s, auto f) {
                          api()->requestChapterOpen(kEpisode, chapter, 0, s, f);
                      }).successes,
                      1);
            const int storyId = storyOf(chapter, 0);
            ASSERT_EQ(
                call([storyId](auto s, auto f) { api()->requestStoryComplete(storyId, s, f); }).successes, 1);
        }
        m_tickets = serverTickets();
        ASSERT_EQ(m_tickets, kWelcomeTickets - (kChapter - 1));
        // The reader is at the chapter's last page, with the points the answers gave.
        GameManager* game = GameManager::getInstance();
        ASSERT_TRUE(game->loadGame(kEpisode, kChapter));
        UserSaveData save;
        save.setEpisodeId(kEpisode);
        save.setChapterId(kChapter);
        save.setPageId(game->getPageId());
        save.setPoint(kWarmPoint);
        save.setPageList({game->getPageId()});
        SaveManager::getInstance()->saveUserSaveData(&save);
    }

    void TearDown() override {
        ApiTest::TearDown();
        if (m_endedWhenStopped >= 0) {
            EXPECT_EQ(m_ended, m_endedWhenStopped);
        }
    }

    static int storyOf(int chapter, int point) {
        StoryMasterData* story = MasterDataManager::getInstance()->getStoryData(kEpisode, chapter, point);
        EXPECT_NE(story, nullptr);
        return story ? story->getStoryId() : 0;
    }
    // The story tickets the server holds, asked anew (which also refreshes the status).
    int serverTickets() {
        Heard heard = call([](auto s, auto f) { api()->requestUserStatus(s, f); });
        EXPECT_EQ(heard.successes, 1);
        return status()->getTicketNum();
    }
    static StoryEndUI* endDialog() {
        StoryEndUI* found = nullptr;
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            if (auto* dialog = dynamic_cast<StoryEndUI*>(child)) {
                found = dialog;
            }
        }
        return found;
    }
    // Opens the dialog as the player does at the end of a chapter; m_ended counts its end
    // function. The count belongs to the fixture, which outlives the stage: a dialog still open
    // when the test ends runs its end function as the screen stack goes, after the test's body.
    engine::RefPtr<StoryEndUI> openDialog() {
        kestro::KRUIManager::s_pInstance->beginDialog("game/story_end.ccbi", [this] { ++m_ended; });
        step(40);
        return engine::RefPtr<StoryEndUI>(endDialog());
    }
    // Two taps on `button` within one frame, as an impatient reader gives them.
    static void tapTwice(const engine::Vec2& button) {
        touchBegan(button);
        touchEnded(button);
        touchBegan(button);
        touchEnded(button);
    }

    int m_tickets = 0;
    int m_ended = 0;
    // What m_ended must be once the screen stack has gone (-1: not checked).
    int m_endedWhenStopped = -1;
};

TEST_F(StoryEndServerTest, NextChapterSpendsOneTicketAndOpensTheTellingOfTheSavedPoint) {
    GameManager* game = GameManager::getInstance();
    engine::RefPtr<StoryEndUI> dialog = openDialog();
    ASSERT_TRUE(dialog);
    tapTwice(kEndNext);
    EXPECT_TRUE(dialog->isLocked());
    ASSERT_TRUE(runUntil([] { return endDialog() == nullptr || !popupNodes().empty(); }));
    EXPECT_TRUE(popupNodes().empty());
    EXPECT_EQ(m_ended, 1);

    // One ticket for both taps; the next chapter in its warmer telling, from its first page.
    EXPECT_EQ(serverTickets(), m_tickets - 1);
    EXPECT_EQ(game->getChapterId(), kChapter + 1);
    EXPECT_EQ(game->getStoryId(), storyOf(kChapter + 1, kWarmPoint));
    EXPECT_NE(game->getStoryId(), storyOf(kChapter + 1, 0));
    std::unique_ptr<UserSaveData> save(SaveManager::getInstance()->getUserSaveData(kEpisode));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->getChapterId(), kChapter + 1);
    EXPECT_EQ(save->getPageId(), 1);
    EXPECT_EQ(save->getPoint(), kWarmPoint);
}

TEST_F(StoryEndServerTest, ReadAgainSpendsOneTicketAndStartsTheChapterOver) {
    GameManager* game = GameManager::getInstance();
    const int storyId = game->getStoryId();
    engine::RefPtr<StoryEndUI> dialog = openDialog();
    ASSERT_TRUE(dialog);
    tapTwice(kEndAgain);
    ASSERT_TRUE(runUntil([] { return endDialog() == nullptr || !popupNodes().empty(); }));
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(serverTickets(), m_tickets - 1);
    EXPECT_EQ(game->getStoryId(), storyId);
    EXPECT_EQ(game->getChapterId(), kChapter);
    EXPECT_EQ(game->getPageId(), 1);
    std::unique_ptr<UserSaveData> save(SaveManager::getInstance()->getUserSaveData(kEpisode));
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->getPageList().empty());
}

TEST_F(StoryEndServerTest, WithoutATicketNothingIsSpentAndTheDialogStaysUsable) {
    GameManager* game = GameManager::getInstance();
    const int storyId = game->getStoryId();
    const std::string saved = KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_2");
    engine::RefPtr<StoryEndUI> dialog = openDialog();
    ASSERT_TRUE(dialog);
    for (const engine::Vec2& button : {kEndNext, kEndAgain}) {
        status()->setTicketNum(0);
        tapTwice(button);
        step(10);
        EXPECT_FALSE(dialog->isLocked());
        EXPECT_EQ(endDialog(), dialog.get());
        // Closes whatever the not-enough path opened over the dialog.
        for (int round = 0; round < 3; ++round) {
            kestro::KRNode* over = nullptr;
            for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
                auto* node = dynamic_cast<kestro::KRNode*>(child);
                if (node && node != dialog.get() && node->getTag() == kestro::KRUIManager::kDialogTag) {
                    over = node;
                }
            }
            if (over == nullptr) {
                break;
            }
            kestro::KRUIManager::s_pInstance->endDialog(over, nullptr);
            step(40);
        }
    }
    EXPECT_EQ(m_ended, 0);
    kestro::KRUIManager::s_pInstance->endDialog(dialog.get(), nullptr);
    step(40);
    EXPECT_EQ(serverTickets(), m_tickets);
    EXPECT_EQ(game->getStoryId(), storyId);
    EXPECT_EQ(KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_2"), saved);
}

// A refusal (this device is a chapter behind the server) spends nothing, keeps the save and leaves
// the dialog usable once the reader has read the server's message.
TEST_F(StoryEndServerTest, ARefusedOfferSpendsNothingAndKeepsTheSave) {
    GameManager* game = GameManager::getInstance();
    ASSERT_TRUE(game->loadGame(kEpisode, kChapter - 1));
    const std::string saved = KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_2");
    engine::RefPtr<StoryEndUI> dialog = openDialog();
    ASSERT_TRUE(dialog);
    tapTwice(kEndAgain);
    ASSERT_TRUE(runUntil([] { return !popupNodes().empty(); }));
    EXPECT_TRUE(dialog->isLocked());
    confirmPopupsIfAny();
    EXPECT_FALSE(dialog->isLocked());
    EXPECT_EQ(endDialog(), dialog.get());
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(serverTickets(), m_tickets);
    EXPECT_EQ(game->getChapterId(), kChapter - 1);
    EXPECT_EQ(KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_2"), saved);
}

// The game stops while the dialog is open and its offer is on its way to the server: the dialog
// goes with the screen stack, its end function runs once into a living owner, and the answer
// that never comes takes the dialog it holds with it.
TEST_F(StoryEndServerTest, ADialogStillOpenWhenTheGameStopsGoesWithIt) {
    engine::RefPtr<StoryEndUI> dialog = openDialog();
    ASSERT_TRUE(dialog);
    // The server holds its answer, so that a fast machine cannot end the dialog before the stop.
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":2000})"));
    tapTwice(kEndNext);
    EXPECT_TRUE(dialog->isLocked());
    step();
    EXPECT_EQ(m_ended, 0);
    m_endedWhenStopped = 1;
}

}  // namespace
}  // namespace kestro_test
