// The catalogue end to end against the reference server and its game rules: a fresh device
// authenticates and logs in, and every handler of the answer stores its part; progress,
// premium answers and names round-trip through the handlers into the saves and the status; the
// ticket clock asks for its simple login when the wait is over on the server's clock.
#include "ApiFixture.h"

#include "data/UserSaveData.h"
#include "net/KROAuthObject.h"
#include "net/KRRequestManager.h"
#include "story/PurchasedChoice.h"

#include <ctime>
#include <memory>

using kestro_test::ApiTest;
using kestro_test::Heard;

namespace {

std::string saveText(int episodeId) {
    return KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_" + std::to_string(episodeId));
}

void storeSave(int episodeId, int chapterId, int pageId, int point, const std::vector<int>& pages) {
    UserSaveData save;
    save.setEpisodeId(episodeId);
    save.setChapterId(chapterId);
    save.setPageId(pageId);
    save.setPoint(point);
    save.setPageList(pages);
    SaveManager::getInstance()->saveUserSaveData(&save);
}

}  // namespace

TEST_F(ApiTest, AFreshDeviceLogsInAndEveryHandlerStoresItsPart) {
    writeMessages();
    EXPECT_FALSE(api()->isLoginToday());
    authenticate();
    Heard& login = listen();
    api()->requestLogin(kestro_test::successInto(login), kestro_test::failureInto(login));
    ASSERT_TRUE(runUntil([&] { return login.answered(); }));
    ASSERT_EQ(login.successes, 1);
    const long long answeredAt = std::time(nullptr);

    // The first login of the day brings the bonus (the server's setting: 5 rubies).
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "");
    EXPECT_EQ(popups()[0].message, "Login bonus: 5 rubies");
    confirmPopup();
    EXPECT_TRUE(api()->isLoginToday());
    EXPECT_NEAR(KRLocalDataManager::getInstance()->getIntegerForKey("LAST_LOGIN_TIME"), answeredAt, 5);

    // Status: the welcome balance and the bonus, kept in the settings as well.
    EXPECT_EQ(status()->getTicketNum(), 1);
    EXPECT_EQ(status()->getRubyNum(), 15);
    EXPECT_EQ(status()->getEndingTicketNum(), 0);
    EXPECT_NEAR(status()->getTimestamp(), answeredAt, 5);
    EXPECT_EQ(KRLocalDataManager::getInstance()->getStringForKey("USER_STATUS_DATA"), status()->toJson());
    // One ticket held: the notification of the next one is due in 9000 s.
    const std::string scheduled = readWritableFile("notifications.txt");
    ASSERT_EQ(scheduled.rfind("1\t", 0), 0u) << scheduled;
    EXPECT_NEAR(std::atoi(scheduled.c_str() + 2), 9000, 5);
    EXPECT_NE(scheduled.find("\tA free story ticket is waiting.\n"), std::string::npos);

    // Master data from the answer: constants, products, exchange items.
    MasterDataManager* master = MasterDataManager::getInstance();
    EXPECT_EQ(master->getFloatConstant("TICKET_EXCHANGE_POINT"), 100.0f);
    EXPECT_EQ(master->getFloatConstant("ENDING_TICKET_EXCHANGE_POINT"), 300.0f);
    EXPECT_EQ(master->getFloatConstant("LAST_EPISODE_RUBY_NUM"), 30.0f);
    ASSERT_EQ(master->getProductList().size(), 5u);
    EXPECT_EQ(master->getProduct("ruby.60").assetId, 9);
    EXPECT_EQ(master->getProduct("ruby.60").assetCount, 60);
    EXPECT_EQ(master->getProduct("ticket.3").assetId, 1);
    ASSERT_EQ(master->getExchangeProductList().size(), 2u);
    EXPECT_EQ(master->getExchangeProductList()[0].assetCount, 100);
    // A new player owns nothing, has read nothing and bought no premium answer.
    EXPECT_TRUE(user()->getOwnEpisodeList().empty());
    EXPECT_TRUE(user()->getUserSceneList().empty());
    EXPECT_TRUE(user()->getPurchasedChoiceList().empty());

    // The second login of the day: no bonus, no popup, the login time stays.
    KRLocalDataManager::getInstance()->setIntegerForKey("LAST_LOGIN_TIME", 1);
    Heard& again = listen();
    api()->requestLogin(kestro_test::successInto(again), kestro_test::failureInto(again));
    ASSERT_TRUE(runUntil([&] { return again.answered(); }));
    EXPECT_EQ(again.successes, 1);
    step(10);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(status()->getRubyNum(), 15);
    EXPECT_EQ(KRLocalDataManager::getInstance()->getIntegerForKey("LAST_LOGIN_TIME"), 1);

    // The next start has the same status before it reaches the server.
    const std::string stored = status()->toJson();
    UserDataManager::destroy();
    ASSERT_TRUE(UserDataManager::create());
    user()->loadUserData();
    EXPECT_EQ(status()->toJson(), stored);
}

TEST_F(ApiTest, ProgressPremiumAnswersAndNamesRoundTripThroughTheHandlers) {
    authenticate();
    Heard& login = listen();
    api()->requestLogin(kestro_test::successInto(login), kestro_test::failureInto(login));
    ASSERT_TRUE(waitAnswered(login));

    // Opening a route at its start: the server's save of chapter 1, page 1 is stored.
    Heard opened = call([](auto s, auto f) { api()->requestChapterOpen(2, 9, 0, s, f); });
    ASSERT_EQ(opened.successes, 1);
    EXPECT_EQ(saveText(2), R"({"page_id":"1","chapter_id":"1","episode_id":"2","point":"0","page_list":[]})");

    // An open merges into a slot that exists: chapter and page from the server, the rest stays.
    storeSave(1, 1, 3, 7, {1, 2, 3});
    ASSERT_EQ(call([](auto s, auto f) { api()->requestChapterOpen(1, 9, 0, s, f); }).successes, 1);
    EXPECT_EQ(saveText(1),
              R"({"page_id":"1","chapter_id":"1","episode_id":"1","point":"7","page_list":[1,2,3]})");

    // A restart of the chapter being read: back to its first page, the pages read forgotten.
    storeSave(1, 1, 3, 7, {1, 2, 3});
    ASSERT_EQ(call([](auto s, auto f) { api()->requestChapterRestart(1, 1, s, f); }).successes, 1);
    EXPECT_EQ(saveText(1), R"({"page_id":"1","chapter_id":"1","episode_id":"1","point":"7","page_list":[]})");

    // A reset stores the server's saves as they came.
    storeSave(2, 1, 3, 40, {1, 2, 3});
    ASSERT_EQ(call([](auto s, auto f) { api()->requestChapterReset(2, 1, s, f); }).successes, 1);
    EXPECT_EQ(saveText(2), R"({"page_id":"1","chapter_id":"1","episode_id":"2","point":"0","page_list":[]})");

    // Finishing the prologue puts its slot back to page 1.
    storeSave(1, 2, 3, 7, {1, 2, 3});
    ASSERT_EQ(call([](auto s, auto f) { api()->requestEpisodeComplete(1, s, f); }).successes, 1);
    EXPECT_EQ(saveText(1), R"({"page_id":"1","chapter_id":"2","episode_id":"1","point":"7","page_list":[]})");

    // A premium answer: the rubies and the bought answer come from the same answer.
    const int rubies = status()->getRubyNum();
    ASSERT_EQ(
        call([](auto s, auto f) { api()->requestPremiumPurchase(2, 3, 5, "e2c3.premium", s, f); }).successes,
        1);
    EXPECT_EQ(status()->getRubyNum(), rubies - 5);
    EXPECT_TRUE(user()->isPurchasedChoice(2, 3, "e2c3.premium"));

    // Names with quotation marks and a backslash reach the server and come back unchanged.
    status()->setFirstName("Ai \"Kiko\"");
    status()->setLastName("Back\\slash");
    TutorialManager::getInstance()->setFlags(5);
    ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatusUpdate(s, f); }).successes, 1);
    status()->setFirstName("");
    ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatusOnly(s, f); }).successes, 1);
    EXPECT_EQ(status()->getFirstName(), "Ai \"Kiko\"");
    EXPECT_EQ(status()->getLastName(), "Back\\slash");
    EXPECT_EQ(TutorialManager::getInstance()->getFlags(), 5);
}

TEST_F(ApiTest, TheTicketClockAsksForTheSimpleLoginWhenTheWaitIsOver) {
    authenticate();
    Heard& login = listen();
    api()->requestLogin(kestro_test::successInto(login), kestro_test::failureInto(login));
    ASSERT_TRUE(waitAnswered(login));
    // Spend the one ticket.
    ASSERT_EQ(call([](auto s, auto f) { api()->requestTicketConsumption(201, 1, s, f); }).successes, 1);
    ASSERT_EQ(call([](auto s, auto f) { api()->requestUserStatusOnly(s, f); }).successes, 1);
    ASSERT_EQ(status()->getTicketNum(), 0);
    user()->setTicketClockEnabled(true);
    step(60);
    EXPECT_FALSE(user()->isSimpleLoginInFlight());
    EXPECT_GT(user()->getRemainingTime(), 8990);

    // 9001 s later on the server's and the device's clocks the wait is over: one simple login, and the new
    // status has the free ticket and a new wait.
    const long long shift = 9001;
    ASSERT_TRUE(m_server.setClockOffset(shift));
    auto later = [shift] { return static_cast<long long>(std::time(nullptr)) + shift; };
    user()->setTimeSource(later);
    kestro::KRRequestManager::s_pInstance->getOauthObject()->setTimeSource(later);
    ASSERT_TRUE(runUntil([] { return user()->isSimpleLoginInFlight(); }, 3));
    EXPECT_TRUE(api()->isRequesting("REQUEST_SIMPLE_LOGIN_TAG"));
    ASSERT_TRUE(runUntil([] { return !user()->isSimpleLoginInFlight(); }));
    EXPECT_TRUE(api()->isSuccess("REQUEST_SIMPLE_LOGIN_TAG"));
    EXPECT_EQ(status()->getTicketNum(), 1);
    step(30);
    EXPECT_GT(user()->getRemainingTime(), 8990);
    EXPECT_FALSE(user()->isSimpleLoginInFlight());
    const std::string scheduled = readWritableFile("notifications.txt");
    EXPECT_EQ(scheduled.rfind("1\t", 0), 0u) << scheduled;
}
