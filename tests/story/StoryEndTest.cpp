// The story player over the shipped prologue with the reference server on loopback: the texts in
// Japanese and, with the language switched, in English; and the end-of-story sequence from the
// last page: the completion report, the ruby notice, the episode's completion with the review
// question, the prologue's end, and what happens when the server fails on the way.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/UserDataManager.h"
#include "data/UserSaveData.h"
#include "data/UserStatusData.h"
#include "engine/base/Config.h"
#include "framework/PopupMessage.h"
#include "framework/SceneManager.h"
#include "net/ApiManager.h"
#include "shop/GetRubyUI.h"
#include "story/StoryEndUI.h"
#include "story/StoryMasterData.h"
#include "tests/framework/FrameworkTestSupport.h"

namespace player_test {
namespace {

constexpr int kPrologue = 1;

class StoryEndTest : public PlayerTest {
protected:
    StoryEndTest() : PlayerTest(true) {}

    // The prologue with its pages.
    static const StoryMasterData* prologue() {
        MasterDataManager* master = MasterDataManager::getInstance();
        StoryMasterData* story = master->getStoryData(kPrologue, 1, 0);
        if (story != nullptr && story->getSceneList().empty()) {
            master->loadSceneMasterData(story->getStoryId());
        }
        return story;
    }
    static const SceneMasterData* lastPage() { return prologue()->getSceneList().back(); }
    static int rubies() { return UserDataManager::getInstance()->getUserStatusData()->getRubyNum(); }
    // The story screen's messages are in the language the story is read in.
    static std::string message(const char* key) { return GameManager::getInstance()->getMessage(key); }

    // The prologue's save on its last page, as if the reader had got there.
    static void saveAtLastPage() {
        const int last = lastPage()->getPageId();
        engine::JsonPtr record(
            Json::parse("{\"episode_id\":1,\"chapter_id\":1,\"page_id\":" + std::to_string(last) +
                        ",\"point\":2,\"page_list\":[" + std::to_string(last) + "]}"));
        std::unique_ptr<UserSaveData> save(UserSaveData::create(record.get()));
        SaveManager::getInstance()->saveUserSaveData(save.get());
    }
    storyread::ReadResult readFromSave() {
        storyread::StoryReader reader(m_session);
        storyread::ReadOptions options;
        options.episode = kPrologue;
        options.resume = true;
        options.seconds = 60;
        return reader.read(options);
    }
    bool queueFault(const std::string& json) { return m_server->queueFault(json); }
    // Minato's route begun on the server (its first chapter is free) and its first chapter read
    // from its last page: the story-end dialog offers the next chapter. Null when it does not.
    StoryEndUI* readTheFirstChapterOfTheRoute() {
        // Shared with the callbacks, which may answer after a wait that gave up.
        auto answered = std::make_shared<int>(0);
        ApiManager::getInstance()->requestChapterOpen(
            2, 1, 0, [answered](Json*) { ++*answered; }, [answered](Json*) { *answered += 100; });
        if (!stepUntil([answered] { return *answered > 0; }) || *answered != 1) {
            return nullptr;
        }
        MasterDataManager* master = MasterDataManager::getInstance();
        StoryMasterData* first = master->getStoryData(2, 1, 0);
        if (first == nullptr) {
            return nullptr;
        }
        master->loadSceneMasterData(first->getStoryId());
        const int last = first->getSceneList().back()->getPageId();
        engine::JsonPtr record(
            Json::parse("{\"episode_id\":2,\"chapter_id\":1,\"page_id\":" + std::to_string(last) +
                        ",\"point\":0,\"page_list\":[" + std::to_string(last) + "]}"));
        std::unique_ptr<UserSaveData> save(UserSaveData::create(record.get()));
        SaveManager::getInstance()->saveUserSaveData(save.get());
        storyread::StoryReader reader(m_session);
        storyread::ReadOptions options;
        options.episode = 2;
        options.resume = true;
        options.seconds = 60;
        const storyread::ReadResult result = reader.read(options);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.end, storyread::ReadResult::End::StoryEnd);
        return dynamic_cast<StoryEndUI*>(dialog());
    }
    // The story screen on the prologue's last page, and a tap: the first completion's rubies are
    // announced.
    bool tapToTheRubyNotice() {
        saveAtLastPage();
        if (!game->loadSaveData(kPrologue) || !startScene() || !waitIdle()) {
            return false;
        }
        tapScreen();
        return stepUntil([] { return dynamic_cast<GetRubyUI*>(dialog()) != nullptr; });
    }
};

TEST_F(StoryEndTest, TheLastPageEndsWithTheServersRubiesTheReviewQuestionAndThePrologueEnd) {
    saveAtLastPage();
    const int before = rubies();
    const storyread::ReadResult result = readFromSave();
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.end, storyread::ReadResult::End::MainMenu);
    EXPECT_EQ(result.mainMenuLayout, "charactersentaku.ccbi");
    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_EQ(result.pages[0].pageId, lastPage()->getPageId());
    // Not the first page: no title card. The notice, the busy overlay while the episode is
    // reported, the review question (answered no) and the prologue's end.
    EXPECT_EQ(result.dialogs,
              (std::vector<std::string>{"GetRubyUI", "Loading", "PopupMessage", "PopupMessage"}));
    EXPECT_EQ(result.popups,
              (std::vector<std::string>{message("MS_REVIEW_RECOMMEND"), message("MS_PROLOGUE_END")}));
    // The server granted its rubies for the first completion, and counts the story completed.
    EXPECT_EQ(rubies(), before + 3);
    EXPECT_TRUE(UserDataManager::getInstance()->isCompleted(prologue()->getStoryId()));
    // The prologue, once completed, is read again from its first page.
    std::unique_ptr<UserSaveData> save(SaveManager::getInstance()->getUserSaveData(kPrologue));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->getPageId(), 1);
    EXPECT_TRUE(save->getPageList().empty());
    EXPECT_EQ(save->getPoint(), 2);
}

TEST_F(StoryEndTest, AYesToTheReviewQuestionOpensTheServersPageAndTheStoryEnds) {
    // The ruby notice, then the review question.
    ASSERT_TRUE(tapToTheRubyNotice());
    step(storyread::kDialogSettleFrames);
    ASSERT_TRUE(storyread::tapButton(dialog(), 1));
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<PopupMessage*>(dialog()) != nullptr; }));
    auto* question = static_cast<PopupMessage*>(dialog());
    EXPECT_EQ(question->getMessage(), message("MS_REVIEW_RECOMMEND"));
    step(storyread::kDialogSettleFrames);
    ASSERT_TRUE(storyread::tapButton(question, 1));
    ASSERT_TRUE(stepUntil([question] {
        auto* next = dynamic_cast<PopupMessage*>(dialog());
        return next != nullptr && next != question;
    }));
    EXPECT_EQ(static_cast<PopupMessage*>(dialog())->getMessage(), message("MS_PROLOGUE_END"));
    EXPECT_EQ(screen()->getEndStep(), GameMain::EndStep::Finished);
    EXPECT_FALSE(screen()->isLocked());
    // The desktop's browser stand-in records every page it is asked to open.
    std::ifstream opened(m_device + "opened_urls.txt");
    std::string url;
    std::getline(opened, url);
    EXPECT_EQ(url, engine::Config::getInstance().get("KESTRO_SERVER_REVIEW_URL"));
    EXPECT_FALSE(url.empty());
}

TEST_F(StoryEndTest, AFailedCompletionReportIsSentAgainAndCountedOnce) {
    saveAtLastPage();
    const int before = rubies();
    ASSERT_TRUE(queueFault(R"({"fault":"http","code":503})"));
    const storyread::ReadResult result = readFromSave();
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.end, storyread::ReadResult::End::MainMenu);
    // The report's failure is silent; the second report went through.
    EXPECT_EQ(result.popups,
              (std::vector<std::string>{message("MS_REVIEW_RECOMMEND"), message("MS_PROLOGUE_END")}));
    EXPECT_EQ(rubies(), before + 3);
}

TEST_F(StoryEndTest, AFailedEpisodeReportIsNotRepeatedAndTheStoryEndsAnyway) {
    saveAtLastPage();
    // The completion report and the status refresh go through; the episode's report fails.
    ASSERT_TRUE(queueFault(R"({"fault":"delay","delay_ms":0,"count":2})"));
    ASSERT_TRUE(queueFault(R"({"fault":"http","code":500})"));
    const storyread::ReadResult result = readFromSave();
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.end, storyread::ReadResult::End::MainMenu);
    EXPECT_EQ(result.popups,
              (std::vector<std::string>{message("MS_API_DEFAULT_ERROR"), message("MS_PROLOGUE_END")}));
}

// The scene switches while the ruby notice is open: the notice leaves after the story screen,
// and its end function, which would go on to the episode's report, finds the screen gone and
// does nothing: nothing opens over the next scene and the story does not end a second time.
TEST_F(StoryEndTest, ANoticeLeftOpenAtASceneSwitchGoesOnWithNothing) {
    ASSERT_TRUE(tapToTheRubyNotice());
    // The scene journals its end too, when the session stops after the fixture is gone.
    static std::vector<std::string> journal;
    journal.clear();
    SceneManager::s_pInstance->replaceScene(kestro_test::RecordingScene::create("menu", &journal));
    ASSERT_TRUE(stepUntil([] { return !journal.empty(); }));
    step(120);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin menu"}));
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren().empty());
    EXPECT_EQ(endCallbacks, 0);
}

TEST_F(StoryEndTest, TapsWhileTheSequenceRunsStartNothingTwice) {
    saveAtLastPage();
    ASSERT_TRUE(game->loadSaveData(kPrologue));
    ASSERT_TRUE(startScene());
    ASSERT_TRUE(waitIdle());
    tapScreen();
    EXPECT_TRUE(screen()->isLocked());
    std::vector<GameMain::EndStep> steps{screen()->getEndStep()};
    int notices = 0;
    for (int frame = 0; frame < 600 && notices == 0; ++frame) {
        storyread::tapAt(kScreenPoint);
        step();
        if (screen()->getEndStep() != steps.back()) {
            steps.push_back(screen()->getEndStep());
        }
        for (engine::Node* child : kestro::KRUIManager::s_pInstance->getDialogLayer()->getChildren()) {
            notices += dynamic_cast<GetRubyUI*>(child) != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(steps,
              (std::vector<GameMain::EndStep>{GameMain::EndStep::Reporting, GameMain::EndStep::Announcing}));
}

// A chapter that another follows ends in the story-end dialog; its next chapter is opened on the
// server (a story ticket) and the reader is on its first page, under its title card.
TEST_F(StoryEndTest, AMiddleChapterEndsInTheStoryEndDialogAndGoesOnToTheNextChapter) {
    const int tickets = UserDataManager::getInstance()->getUserStatusData()->getTicketNum();
    ASSERT_GE(tickets, 1);
    StoryEndUI* offer = readTheFirstChapterOfTheRoute();
    ASSERT_NE(offer, nullptr);
    MasterDataManager* master = MasterDataManager::getInstance();
    StoryMasterData* first = master->getStoryData(2, 1, 0);
    EXPECT_TRUE(screen()->isLocked());
    EXPECT_TRUE(UserDataManager::getInstance()->isCompleted(first->getStoryId()));

    step(storyread::kDialogSettleFrames);
    ASSERT_TRUE(storyread::tapButton(offer, StoryEndUI::kNextChapter));
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<EpisodeTitle*>(dialog()) != nullptr; }));
    EXPECT_EQ(game->getChapterId(), 2);
    EXPECT_EQ(pageId(), 1);
    EXPECT_FALSE(screen()->isLocked());
    EXPECT_EQ(screen()->getEndStep(), GameMain::EndStep::None);
    EXPECT_EQ(UserDataManager::getInstance()->getUserStatusData()->getTicketNum(), tickets - 1);
    ASSERT_TRUE(dismissTitleCard());
    ASSERT_TRUE(waitIdle());
    StoryMasterData* second = master->getStoryData(2, 2, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(game->getStoryId(), second->getStoryId());
    ASSERT_FALSE(second->getSceneList().empty());
    EXPECT_EQ(screen()->getText(), second->getSceneList().front()->getContext());
}

// The game stops while the story-end dialog is open and its offer is on the server's way: the
// dialog goes with the screen stack after the story screen, and nothing of it reaches the
// managers that have gone before.
TEST_F(StoryEndTest, AStoryEndDialogStillOpenWhenTheGameStops) {
    StoryEndUI* offer = readTheFirstChapterOfTheRoute();
    ASSERT_NE(offer, nullptr);
    step(storyread::kDialogSettleFrames);
    // The server holds its answer, so that the offer is still on its way when the game stops.
    ASSERT_TRUE(m_server->queueFault(R"({"fault":"delay","delay_ms":2000})"));
    ASSERT_TRUE(storyread::tapButton(offer, StoryEndUI::kNextChapter));
    step();
    EXPECT_TRUE(offer->isLocked());
    EXPECT_EQ(dialog(), offer);
}

// The prologue's first pages in Japanese, then the same page again in English without moving on,
// and on in English, with the player's name put in.
TEST_F(StoryEndTest, TextsInJapaneseAndWithTheLanguageSwitchedInEnglish) {
    ASSERT_TRUE(game->isTransAvailable());
    game->setTransLang(1);
    ASSERT_TRUE(game->loadGame(kPrologue, 1));
    ASSERT_TRUE(startScene());
    ASSERT_TRUE(dismissTitleCard());
    const std::vector<SceneMasterData*>& pages = prologue()->getSceneList();
    auto page = [&pages](int id) { return pages[static_cast<size_t>(id - 1)]; };
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(screen()->getText(), page(1)->getContext());
    tapScreen();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(pageId(), 2);
    EXPECT_EQ(screen()->getText(), page(2)->getContext());
    ASSERT_FALSE(page(2)->getEn().empty());

    game->nextTransLang();  // what the overlay's language button does
    ASSERT_TRUE(stepUntil([&] { return screen()->getText() == page(2)->getEn(); }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(pageId(), 2);
    EXPECT_EQ(game->getPageIdList(), (std::vector<int>{1, 2}));

    // On in English to the first page that calls the player by name, which shows the name.
    auto withName = [](std::string text) {
        for (size_t at = text.find("[namae]"); at != std::string::npos; at = text.find("[namae]")) {
            text.replace(at, 7, "灯");
        }
        return text;
    };
    do {
        tapScreen();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(screen()->getText(), withName(page(pageId())->getEn()));
    } while (pageId() < static_cast<int>(pages.size()) &&
             page(pageId())->getEn().find("[namae]") == std::string::npos);
    EXPECT_NE(screen()->getText().find("灯"), std::string::npos);
}

}  // namespace
}  // namespace player_test
