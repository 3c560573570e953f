// Pages that cost a story ticket, read through the story player against the reference server on
// loopback over the shipped stories: the prologue's second page is marked as a ticket page (as
// "@ticket" in a story source marks one). Reading onto it asks for the ticket; a cancel goes
// back a page, a spend shows it and the server takes one ticket once; without a ticket the
// out-of-tickets menu opens instead. The scripted reader spends where it can and says where it
// cannot.
#include "story/GameMain.h"

#include <algorithm>

#include "data/MasterDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserSceneData.h"
#include "data/UserStatusData.h"
#include "net/ApiManager.h"
#include "shop/ConsumeTicket.h"
#include "shop/ExchangeMenu.h"
#include "shop/TicketMenu.h"
#include "story/StoryMasterData.h"
#include "tests/story/PlayerTestSupport.h"

namespace player_test {
namespace {

constexpr int kPrologue = 1;

class TicketPageTest : public PlayerTest {
protected:
    TicketPageTest() : PlayerTest(true) {}

    // Reads the prologue to its first page and marks `pageId` as a ticket page.
    void openAndMark(int ticketPage) {
        ASSERT_TRUE(game->loadGame(kPrologue, 1));
        ASSERT_TRUE(startScene());
        ASSERT_TRUE(dismissTitleCard());
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(pageId(), 1);
        mark(ticketPage);
    }
    void mark(int ticketPage) {
        const StoryMasterData* story = MasterDataManager::getInstance()->getStory(game->getStoryId());
        ASSERT_NE(story, nullptr);
        for (SceneMasterData* page : story->getSceneList()) {
            if (page->getPageId() == ticketPage) {
                page->setTicketNum(1);
            }
        }
    }
    static int prologueStoryId() {
        return MasterDataManager::getInstance()->getStoryData(kPrologue, 1, 0)->getStoryId();
    }
    // The prologue started on screen with `ticketPage` marked (once loaded), read by the reader.
    storyread::ReadResult readWithTicketPage(int ticketPage) {
        storyread::ReadResult failed;
        failed.error = "the prologue did not start";
        if (!game->loadGame(kPrologue, 1)) {
            return failed;
        }
        mark(ticketPage);
        if (!startScene()) {
            return failed;
        }
        storyread::StoryReader reader(m_session);
        storyread::ReadOptions options;
        options.running = true;
        options.seconds = 60;
        return reader.read(options);
    }
    static int tickets() { return UserDataManager::getInstance()->getUserStatusData()->getTicketNum(); }
    template <typename T>
    bool waitForDialog() {
        if (!stepUntil([] { return dynamic_cast<T*>(dialog()) != nullptr; })) {
            return false;
        }
        step(storyread::kDialogSettleFrames);
        return true;
    }
};

TEST_F(TicketPageTest, ATicketPageOpensOnlyOnceATicketIsSpentOnIt) {
    openAndMark(2);
    ASSERT_EQ(tickets(), 1);  // the welcome ticket

    // Cancelled: the reader is back on the page before, nothing spent.
    tapScreen();
    ASSERT_TRUE(waitForDialog<ConsumeTicket>());
    EXPECT_EQ(screen()->getState(), GameMain::kStateTicket);
    ASSERT_TRUE(storyread::tapButton(dialog(), 2));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 1);
    EXPECT_EQ(tickets(), 1);

    // Spent: the page shows, and the server took the one ticket.
    tapScreen();

    ASSERT_TRUE(waitForDialog<ConsumeTicket>());
    ASSERT_TRUE(storyread::tapButton(dialog(), 1));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 2);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(tickets(), 0);

    // Paid once: the record that opens it freely from now on is the server's.
    bool paid = false;
    for (const UserSceneData* record :
         UserDataManager::getInstance()->getUserSceneData(game->getStoryId(), 2)) {
        paid = paid || record->getAssetId() == 1;
    }
    EXPECT_TRUE(paid);

    // No ticket left: the out-of-tickets menu. Its points exchange, closed, has the page looked
    // at again (still no ticket: the menu again); its "stop reading" leaves the story.
    mark(3);
    tapScreen();
    ASSERT_TRUE(waitForDialog<TicketMenu>());
    EXPECT_EQ(screen()->getState(), GameMain::kStateTicket);
    ASSERT_TRUE(storyread::tapButton(dialog(), 5));
    ASSERT_TRUE(waitForDialog<ExchangeMenu>());
    ASSERT_TRUE(storyread::tapButton(dialog(), 3));
    ASSERT_TRUE(waitForDialog<TicketMenu>());
    EXPECT_EQ(pageId(), 3);
    ASSERT_TRUE(storyread::tapButton(dialog(), 3));
    ASSERT_TRUE(stepUntil([this] { return endCallbacks == 1; }));
    EXPECT_EQ(tickets(), 0);
}

// The shipped story marks one special scene: the fireworks of Minato's route (chapter 8).
TEST_F(TicketPageTest, TheShippedRouteHasItsTicketScene) {
    MasterDataManager* master = MasterDataManager::getInstance();
    StoryMasterData* story = master->getStoryData(2, 8, 0);
    ASSERT_NE(story, nullptr);
    if (story->getSceneList().empty()) {
        master->loadSceneMasterData(story->getStoryId());
    }
    int ticketPages = 0;
    for (const SceneMasterData* page : story->getSceneList()) {
        ticketPages += page->getTicketNum();
    }
    EXPECT_EQ(ticketPages, 1);
}

// The scripted reader (kestro-read) spends a ticket where a page asks for one, and stops, naming
// the page, where it holds none.
TEST_F(TicketPageTest, TheReaderSpendsATicketWhereAPageAsksForOne) {
    const storyread::ReadResult result = readWithTicketPage(2);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.end, storyread::ReadResult::End::MainMenu);
    EXPECT_NE(std::find(result.dialogs.begin(), result.dialogs.end(), "ConsumeTicket"), result.dialogs.end());
    EXPECT_EQ(tickets(), 0);
}

TEST_F(TicketPageTest, TheReaderWithoutATicketStopsAndNamesThePage) {
    // The welcome ticket goes on another page first.
    int answered = 0;
    ApiManager::getInstance()->requestTicketConsumption(
        prologueStoryId(), 4, [&answered](Json*) { answered = 1; }, [&answered](Json*) { answered = -1; });
    ASSERT_TRUE(stepUntil([&answered] { return answered != 0; }));
    ASSERT_EQ(answered, 1);
    int refreshed = 0;
    ApiManager::getInstance()->requestUserStatusOnly([&refreshed](Json*) { refreshed = 1; },
                                                     [&refreshed](Json*) { refreshed = -1; });
    ASSERT_TRUE(stepUntil([&refreshed] { return refreshed != 0; }));
    ASSERT_EQ(tickets(), 0);

    const storyread::ReadResult result = readWithTicketPage(3);
    EXPECT_EQ(result.error, "page 3 costs a story ticket and the reader holds none");
    EXPECT_EQ(std::find(result.dialogs.begin(), result.dialogs.end(), "ConsumeTicket"), result.dialogs.end());
    EXPECT_EQ(tickets(), 0);
}

}  // namespace
}  // namespace player_test
