// Premium answers bought from the reference server on loopback: the shipped chapter is read up
// to its question with a premium answer, the answer is tapped through the touch dispatcher and
// the server takes the rubies once; refusals and lost answers leave the rubies and the question
// as they were, and an answer bought once is never paid for again.
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "data/KRSQLiteUtil.h"
#include "engine/net/HttpClient.h"
#include "engine/text/Label.h"
#include "story/ChoiceItem.h"
#include "story/QuestionUI.h"
#include "story/SceneMasterData.h"
#include "tests/net/ApiFixture.h"

namespace kestro_test {
namespace {

constexpr int kEpisode = 2;
constexpr int kChapter = 4;  // its question offers a premium answer of 30 rubies
constexpr int kWelcomeRubies = 40;

class QuestionPurchaseTest : public ApiTest {
protected:
    QuestionPurchaseTest()
        : ApiTest({"--set",
                   std::string("KESTRO_SERVER_CONTENT_DB=") + KESTRO_BINARY_DIR + "/resources/tmp/main.db",
                   "--set", "KESTRO_SERVER_WELCOME_RUBIES=" + std::to_string(kWelcomeRubies)}) {}

    void SetUp() override {
        ApiTest::SetUp();
        // The shipped content, as the launch copies it.
        KRSQLiteUtil::destroy();
        GameApplication application;
        ASSERT_TRUE(application.copyShippedDatabases());
        MasterDataManager::getInstance()->loadMasterData();
        kestro::KRResourceManager::s_pInstance->loadCcbi("game/question.ccbi", 1);
        authenticate();
        // The explanations were seen already; the flags travel with the status.
        TutorialManager::getInstance()->setFlags(QuestionUI::kTutorialChoice |
                                                 QuestionUI::kTutorialPremiumChoice);
        ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatusUpdate(s, f); }).successes, 1);
        ASSERT_EQ(serverRubies(), kWelcomeRubies);
        ASSERT_TRUE(readToPremiumQuestion());
    }
    void TearDown() override {
        if (m_panel != nullptr) {
            m_panel->removeFromParent();
        }
        ApiTest::TearDown();
    }

    // Opens the chapter and reads it page by page (first answers taken) up to the question that
    // offers a premium answer; that question's answers land in m_answers.
    bool readToPremiumQuestion() {
        GameManager* game = GameManager::getInstance();
        if (!game->loadGame(kEpisode, kChapter)) {
            return false;
        }
        for (int pages = 0; pages < 2000; ++pages) {
            const SceneMasterData* page = game->getCurrentSceneMasterData();
            if (page == nullptr) {
                return false;
            }
            if (page->getSceneTypeId() == SceneMasterData::kSceneTypeQuestion &&
                !game->getChoiceList().empty()) {
                m_answers = game->getChoiceList();
                for (size_t i = 0; i < m_answers.size(); ++i) {
                    if (m_answers[i].ruby > 0) {
                        m_premium = static_cast<int>(i) + 1;
                        return true;
                    }
                }
                game->choice(1);
                continue;
            }
            if (game->isEndStory()) {
                return false;
            }
            game->endResourceLoad();
            game->next();
            game->update(kFrameDelta);
            game->update(kFrameDelta);
        }
        return false;
    }

    // The whole game starts again over the same writable folder and the same server: every
    // manager goes and comes back from what was stored, then the player logs in again.
    void restartTheGame() {
        if (m_panel != nullptr) {
            m_panel->removeFromParent();
            m_panel = nullptr;
        }
        DownloadManager::destroy();
        UserDataManager::destroy();
        ApiManager::destroy();
        SaveManager::destroy();
        MasterDataManager::destroy();
        GameManager::destroy();
        TutorialManager::destroy();
        KRLocalDataManager::destroy();
        KRTempMemoryManager::destroy();
        KRSQLiteUtil::destroy();
        engine::KeyValueStore::getInstance()->reload();
        ASSERT_TRUE(KRTempMemoryManager::create());
        ASSERT_TRUE(KRLocalDataManager::create());
        ASSERT_TRUE(TutorialManager::create());
        ASSERT_TRUE(GameManager::create());
        ASSERT_TRUE(MasterDataManager::create());
        ASSERT_TRUE(SaveManager::create());
        ASSERT_TRUE(ApiManager::create());
        ASSERT_TRUE(UserDataManager::create());
        ASSERT_TRUE(DownloadManager::create());
        ASSERT_TRUE(KRSQLiteUtil::init("main.db", true));
        api()->setServerHost(m_server.url(""));
        api()->setBannerHost(m_server.bannerUrl(""));
        MasterDataManager::getInstance()->loadMasterData();
        authenticate();
        ASSERT_EQ(call([](auto s, auto f) { api()->requestLogin(s, f); }).successes, 1);
        // The day's login bonus is announced; the player reads it.
        for (int round = 0; round < 3 && !popups().empty(); ++round) {
            confirmPopup();
            ASSERT_TRUE(runUntil([] { return popups().empty(); }, 3));
        }
    }

    // The panel on stage offering the question's answers.
    QuestionUI* offer(const std::vector<GameManager::QuestionData>& answers) {
        if (m_panel == nullptr) {
            m_panel =
                dynamic_cast<QuestionUI*>(kestro::KRResourceManager::s_pInstance->createNodeFromResource(
                    "game/question.ccbi", "ccbi_files/"));
            EXPECT_NE(m_panel, nullptr);
            if (m_panel == nullptr) {
                return nullptr;
            }
            scene()->addChild(m_panel);
        }
        m_panel->setChoice(answers);
        step();
        return m_panel;
    }
    // Where answer `number` stands on screen.
    engine::Vec2 answerAt(int number) const {
        ChoiceItem* item = m_panel->getChoiceItem(number);
        return item->getParent()->convertToWorldSpace(item->getPosition());
    }
    // The rubies the server holds for the player, asked anew (which also refreshes the status).
    int serverRubies() {
        Heard heard = call([](auto s, auto f) { api()->requestUserStatus(s, f); });
        EXPECT_EQ(heard.successes, 1);
        return status()->getRubyNum();
    }
    bool bought() const {
        return user()->isPurchasedChoice(kEpisode, kChapter, m_answers[m_premium - 1].billingId);
    }

    std::vector<GameManager::QuestionData> m_answers;
    int m_premium = 0;  // the number of the premium answer
    QuestionUI* m_panel = nullptr;
};

TEST_F(QuestionPurchaseTest, PremiumAnswerIsBoughtOnceAndIsFreeAfterwards) {
    const GameManager::QuestionData& premium = m_answers[m_premium - 1];
    EXPECT_EQ(premium.ruby, 30);
    EXPECT_FALSE(premium.billingId.empty());
    QuestionUI* question = offer(m_answers);
    ASSERT_NE(question, nullptr);
    ChoiceItem* item = question->getChoiceItem(m_premium);
    EXPECT_TRUE(item->isPremium());
    EXPECT_TRUE(item->isPremiumShown());
    EXPECT_TRUE(question->isRubyCounterVisible());
    EXPECT_EQ(question->getRubyNum()->getString(), "40");

    // Busy from the tap on; answers arrive with a later frame.
    touchBegan(answerAt(m_premium));
    touchEnded(answerAt(m_premium));
    EXPECT_TRUE(question->isBusy());
    ASSERT_TRUE(runUntil([question] { return question->isChoiced(); }));
    EXPECT_EQ(question->getAnswer(), m_premium);
    EXPECT_FALSE(question->isBusy());
    EXPECT_TRUE(popups().empty());
    // The answer of the server is in the player's data already.
    EXPECT_EQ(status()->getRubyNum(), kWelcomeRubies - 30);
    EXPECT_TRUE(bought());
    step(20);
    EXPECT_EQ(question->getRubyNum()->getString(), "10");
    EXPECT_EQ(serverRubies(), kWelcomeRubies - 30);

    // The same question again (read back to it): the answer is free now and taken at once.
    question = offer(m_answers);
    EXPECT_FALSE(item->isPremium());
    EXPECT_FALSE(item->isPremiumShown());
    EXPECT_FALSE(question->isRubyCounterVisible());
    tap(answerAt(m_premium));
    ASSERT_TRUE(runUntil([question] { return question->isChoiced(); }, 3));
    EXPECT_EQ(question->getAnswer(), m_premium);
    EXPECT_EQ(serverRubies(), kWelcomeRubies - 30);
}

TEST_F(QuestionPurchaseTest, ABoughtAnswerIsRememberedAcrossARestartOfTheGame) {
    QuestionUI* question = offer(m_answers);
    ASSERT_NE(question, nullptr);
    tap(answerAt(m_premium));
    ASSERT_TRUE(runUntil([question] { return question->isChoiced(); }));
    ASSERT_TRUE(bought());
    ASSERT_EQ(serverRubies(), kWelcomeRubies - 30);

    restartTheGame();
    ASSERT_FALSE(HasFatalFailure());
    // The login may grant its own bonus: what the server holds now is what must stay.
    const int rubies = serverRubies();
    EXPECT_GE(rubies, kWelcomeRubies - 30);
    EXPECT_TRUE(bought());
    // The same question, read to again: its answers as the content has them, the bought one free.
    const std::vector<GameManager::QuestionData> before = m_answers;
    ASSERT_TRUE(readToPremiumQuestion());
    ASSERT_EQ(m_answers.size(), before.size());
    EXPECT_EQ(m_answers[m_premium - 1].billingId, before[m_premium - 1].billingId);
    question = offer(m_answers);
    ASSERT_NE(question, nullptr);
    ChoiceItem* item = question->getChoiceItem(m_premium);
    EXPECT_FALSE(item->isPremium());
    EXPECT_FALSE(item->isPremiumShown());
    EXPECT_FALSE(question->isRubyCounterVisible());
    tap(answerAt(m_premium));
    ASSERT_TRUE(runUntil([question] { return question->isChoiced(); }, 3));
    EXPECT_EQ(question->getAnswer(), m_premium);
    EXPECT_EQ(status()->getRubyNum(), rubies);
    EXPECT_EQ(serverRubies(), rubies);
}

TEST_F(QuestionPurchaseTest, RefusalLeavesTheRubiesAndTheQuestionAsTheyWere) {
    struct Case {
        const char* what;
        const char* fault;  // queued at the server, or nullptr
        int priceShown;     // the price the answer carries on the device
    };
    const Case cases[] = {
        {"the server knows another price", nullptr, 20},
        {"the server refuses with a message", R"({"fault":"status2","title":"","message":"Not now."})", 30},
        {"the server fails", R"({"fault":"http","code":500})", 30},
        {"the connection is cut", R"({"fault":"drop"})", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameManager::QuestionData> answers = m_answers;
        answers[m_premium - 1].ruby = c.priceShown;
        if (c.fault != nullptr) {
            ASSERT_TRUE(m_server.queueFault(c.fault));
        }
        QuestionUI* question = offer(answers);
        ASSERT_NE(question, nullptr);
        touchBegan(answerAt(m_premium));
        touchEnded(answerAt(m_premium));
        EXPECT_TRUE(question->isBusy());
        // The player reads why; the panel waits until then.
        ASSERT_TRUE(runUntil([] { return !popups().empty(); }));
        EXPECT_TRUE(question->isBusy());
        EXPECT_FALSE(popups()[0].message.empty());
        confirmPopup();
        ASSERT_TRUE(runUntil([question] { return !question->isBusy(); }, 3));
        EXPECT_FALSE(question->isChoiced());
        EXPECT_EQ(status()->getRubyNum(), kWelcomeRubies);
        EXPECT_FALSE(bought());
        EXPECT_TRUE(question->getChoiceItem(m_premium)->isPremium());
        EXPECT_EQ(serverRubies(), kWelcomeRubies);
    }
    // The question is still open: the answer can be chosen, and bought, now.
    QuestionUI* question = offer(m_answers);
    tap(answerAt(m_premium));
    ASSERT_TRUE(runUntil([question] { return question->isChoiced(); }));
    EXPECT_EQ(serverRubies(), kWelcomeRubies - 30);
}

TEST_F(QuestionPurchaseTest, AnAnswerLostAfterThePurchaseIsNotPaidForTwice) {
    // The server buys the answer but its answer comes after the device has given up.
    engine::HttpClient::getInstance()->setTimeoutForRead(1);
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":2500})"));
    QuestionUI* question = offer(m_answers);
    ASSERT_NE(question, nullptr);
    tap(answerAt(m_premium));
    ASSERT_TRUE(runUntil([] { return !popups().empty(); }));
    confirmPopup();
    ASSERT_TRUE(runUntil([question] { return !question->isBusy(); }, 3));
    EXPECT_FALSE(question->isChoiced());
    EXPECT_FALSE(bought());
    EXPECT_EQ(status()->getRubyNum(), kWelcomeRubies);  // the device has not heard of it
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    // Chosen again: the server knows it is bought and takes nothing more.
    tap(answerAt(m_premium));
    ASSERT_TRUE(runUntil([question] { return question->isChoiced(); }));
    EXPECT_EQ(question->getAnswer(), m_premium);
    EXPECT_TRUE(bought());
    EXPECT_EQ(status()->getRubyNum(), kWelcomeRubies - 30);
    EXPECT_EQ(serverRubies(), kWelcomeRubies - 30);
}

}  // namespace
}  // namespace kestro_test
