/*
 * Exercises UserDataManager from server response to storage and back. The fixture feeds JSON to
 * the response methods, then restart() replaces the manager so that only stored data can answer
 * the later checks. Status text lives in the key-value store, while page records and owned
 * episodes go to user.db, after which main.db must be the current database again. The ticket clock
 * tests replace the time source and advance update() by hand or through the Director's frames, so
 * no test waits for real time.
 */
#include "data/UserDataManager.h"

#include "MasterDataFixture.h"
#include "data/KRLocalDataManager.h"
#include "data/MasterDataManager.h"
#include "data/SaveManager.h"
#include "data/TutorialManager.h"
#include "data/UserSaveData.h"
#include "data/UserSceneData.h"
#include "data/UserStatusData.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "framework/KRSceneManager.h"
#include "story/GameManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using engine::JsonPtr;

// Reports text that does not parse but still returns, so the caller goes on with a null pointer.
// Callers pass .get() of the temporary, which lives until the end of that statement.
JsonPtr parse(const std::string& text) {
    JsonPtr json(Json::parse(text));
    EXPECT_TRUE(json) << text;
    return json;
}

// A page record that clears story `storyId`.
std::string cleared(int storyId) {
    return R"({"story_id":")" + std::to_string(storyId) + R"(","page_id":"1","clear_flg":"1"})";
}

class UserDataManagerTest : public WritableDirectoryTest {
protected:
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        // The database file has to be written before init() opens it below, and
        // loadStoryMasterData() reads from that open connection through a manager that must
        // already exist.
        fixture::writeMain();
        ASSERT_TRUE(TutorialManager::create());
        ASSERT_TRUE(GameManager::create());
        ASSERT_TRUE(MasterDataManager::create());
        ASSERT_TRUE(SaveManager::create());
        ASSERT_TRUE(UserDataManager::create());
        KRSQLiteUtil::init("main.db", true);
        MasterDataManager::getInstance()->loadStoryMasterData();
        m_user = UserDataManager::getInstance();
    }
    // Destroys the managers in the reverse order of their creation; the base class closes the
    // database last.
    void TearDown() override {
        UserDataManager::destroy();
        SaveManager::destroy();
        MasterDataManager::destroy();
        GameManager::destroy();
        TutorialManager::destroy();
        WritableDirectoryTest::TearDown();
    }
    // A new manager restoring what the previous one stored, as at the next start.
    void restart() {
        UserDataManager::destroy();
        // TutorialManager outlives the restart, so its flags are zeroed: a value seen afterwards
        // can only come from the restored status.
        TutorialManager::getInstance()->setFlags(0);
        // Drops what the store holds in memory, so a value that was never written out is not found
        // again.
        engine::KeyValueStore::getInstance()->reload();
        ASSERT_TRUE(UserDataManager::create());
        // The old pointer died with the previous manager. A test that keeps a status or record
        // pointer across restart() has to fetch it again too.
        m_user = UserDataManager::getInstance();
        m_user->loadUserData();
    }
    // Sends all stories in one response, because each response replaces the earlier page records.
    // The ids {201, 202} become an array of two records, and an empty vector becomes "[]".
    void clearStories(const std::vector<int>& storyIds) {
        std::string list = "[";
        for (size_t i = 0; i < storyIds.size(); ++i) {
            list += (i > 0 ? "," : "") + cleared(storyIds[i]);
        }
        m_user->responseUserSceneData(parse(list + "]").get());
    }
    std::string storedStatus() const {
        return KRLocalDataManager::getInstance()->getStringForKey("USER_STATUS_DATA");
    }

    // Not owned: it points at the singleton and is set again by restart().
    UserDataManager* m_user = nullptr;
};

TEST_F(UserDataManagerTest, StatusTextSurvivesAStoreAndARestore) {
    ASSERT_NE(m_user->getUserStatusData(), nullptr);
    // Mixes the forms a server may send: "12" and 7 both end up as numbers, true is stored as 1,
    // and the names carry a quote, a backslash, a slash, a line break and escaped non-ASCII
    // letters.
    JsonPtr item = parse(R"({"ruby_num":"12","tapjoy_point":7,"ticket_num":1,"ending_ticket_num":2,
        "video_available_flg":true,"timestamp":"1700000000","first_name":"A\"ki\\ \u00e9\u3042",
        "last_name":"Mo/ri\n","tutorial_flg":5})");
    m_user->responseUserStatus(item.get());
    m_user->getUserStatusData()->addStillList(2);
    m_user->getUserStatusData()->addStillList(5);
    m_user->saveUserStatusLocal();
    EXPECT_EQ(storedStatus(),
              "{\"first_name\":\"A\\\"ki\\\\ "
              "\xC3\xA9\xE3\x81\x82\",\"last_name\":\"Mo\\/ri\\n\",\"tapjoy_point\":7,"
              "\"timestamp\":1700000000,\"ticket_num\":1,\"ruby_num\":12,\"ending_ticket_num\":2,\"tutorial_"
              "flg\":5,"
              "\"video_available_flg\":1,\"still_list\":[2,5]}");

    restart();
    const UserStatusData* status = m_user->getUserStatusData();
    EXPECT_EQ(status->getFirstName(), "A\"ki\\ \xC3\xA9\xE3\x81\x82");
    EXPECT_EQ(status->getLastName(), "Mo/ri\n");
    EXPECT_EQ(status->getNickname(), "A\"ki\\ \xC3\xA9\xE3\x81\x82 Mo/ri\n");
    EXPECT_EQ(status->getRubyNum(), 12);
    EXPECT_EQ(status->getTimestamp(), 1700000000);
    EXPECT_EQ(status->getVideoAvailable(), 1);
    EXPECT_EQ(status->getStillList(), (std::vector<int>{2, 5}));
    // restart() had zeroed the flags, so the 5 was carried over by the stored status.
    EXPECT_EQ(TutorialManager::getInstance()->getFlags(), 5);
}

TEST_F(UserDataManagerTest, StatusResponsesKeepTheStillsAndUpdateNames) {
    m_user->getUserStatusData()->addStillList(3);
    m_user->responseUserStatus(parse(R"({"ruby_num":1})").get());
    // The response said nothing about stills, and the one added locally stays.
    EXPECT_EQ(m_user->getUserStatusData()->getStillList(), (std::vector<int>{3}));
    EXPECT_EQ(m_user->getUserStatusData()->getFirstName(), "");
    m_user->responseUserStatusUpdate(
        parse(R"({"first_name":"Yui","last_name":"Sato","tutorial_flg":"1"})").get());
    EXPECT_EQ(m_user->getUserStatusData()->getNickname(), "Yui Sato");
    // The update left out ruby_num, so the 1 from the earlier response remains.
    EXPECT_EQ(m_user->getUserStatusData()->getRubyNum(), 1);
    EXPECT_TRUE(TutorialManager::getInstance()->isTutorial(1));
    // No saveUserStatusLocal() call came before this: the update stores the status itself.
    EXPECT_NE(storedStatus().find("\"first_name\":\"Yui\""), std::string::npos);

    m_user->responseUserStatus(nullptr);  // a missing item changes nothing
    EXPECT_EQ(m_user->getUserStatusData()->getRubyNum(), 1);
}

TEST_F(UserDataManagerTest, DamagedStoredStatusKeepsTheEmptyStatus) {
    // An object cut off before its end, valid JSON that is not an object, and text that is no JSON
    // at all.
    for (const char* text : {"{\"first_name\":\"x\"", "[1,2]", "garbage"}) {
        KRLocalDataManager::getInstance()->setStringForKey("USER_STATUS_DATA", text);
        engine::LogCapture logged;
        restart();
        EXPECT_TRUE(logged.contains("does not parse; the current status is kept")) << logged.text();
        ASSERT_NE(m_user->getUserStatusData(), nullptr) << text;
        EXPECT_EQ(m_user->getUserStatusData()->getFirstName(), "") << text;
        // The damaged text is left in the store and not replaced by an empty status.
        EXPECT_EQ(KRLocalDataManager::getInstance()->getStringForKey("USER_STATUS_DATA"), text);
    }
    // Well-formed text with a negative flag value. The flags are 0 before the restore and must
    // still be 0 after it.
    KRLocalDataManager::getInstance()->setStringForKey("USER_STATUS_DATA", "{\"tutorial_flg\":-4}");
    restart();
    EXPECT_EQ(TutorialManager::getInstance()->getFlags(), 0);
}

TEST_F(UserDataManagerTest, OwnedEpisodesPersistInTheUserDatabase) {
    m_user->responseUserEpisodeStatus(
        parse(R"({"episode_list":[{"episode_id":"2"},{"episode_id":5}]})").get());
    // The episodes are written to another database than the one SetUp opened, so the call has to
    // switch back before it returns.
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_EQ(m_user->getOwnEpisodeList(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(m_user->isOwnEpisode(5));
    restart();
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_EQ(m_user->getOwnEpisodeList(), (std::vector<int>{2, 5}));

    // An empty list drops the table: the next restore finds nothing.
    m_user->responseUserEpisodeStatus(parse(R"({"episode_list":[]})").get());
    EXPECT_TRUE(m_user->getOwnEpisodeList().empty());
    restart();
    EXPECT_TRUE(m_user->getOwnEpisodeList().empty());
    EXPECT_EQ(fixture::currentDatabase(), "main");

    // Items without a list leave everything as it is.
    m_user->responseUserEpisodeStatus(parse(R"({"episode_list":[{"episode_id":3}]})").get());
    m_user->responseUserEpisodeStatus(parse(R"({"other":1})").get());
    m_user->responseUserEpisodeStatus(nullptr);
    EXPECT_EQ(m_user->getOwnEpisodeList(), (std::vector<int>{3}));
}

// Story ids here are the episode times 100 plus a number within it: 300 + 4 gives 304 for episode
// 3. The loop clears numbers 1 to 11 for episodes 3 and 4, leaving out 407.
TEST_F(UserDataManagerTest, OwnedByReadingEveryChapter) {
    std::vector<int> stories;
    for (int chapter = 1; chapter <= 11; ++chapter) {
        stories.push_back(300 + chapter);
        if (chapter != 7) {
            stories.push_back(400 + chapter);
        }
    }
    clearStories(stories);
    EXPECT_FALSE(m_user->isOwnEpisode(3));  // the last chapter is not read yet
    stories.push_back(313);                 // only the highest variant of chapter 12
    stories.push_back(413);
    stories.push_back(412);
    clearStories(stories);
    // Story 312 was never cleared. Chapter 12 counts through 313, its highest variant.
    EXPECT_TRUE(m_user->isOwnEpisode(3));
    EXPECT_FALSE(m_user->isOwnEpisode(4));  // chapter 7 is missing from the master data
    EXPECT_FALSE(m_user->isOwnEpisode(1));
    clearStories({100});
    // For episode 1 the single story 100 is enough.
    EXPECT_TRUE(m_user->isOwnEpisode(1));
    EXPECT_FALSE(m_user->isOwnEpisode(3));  // the page records were replaced
    EXPECT_FALSE(m_user->isOwnEpisode(8));
}

TEST_F(UserDataManagerTest, PageRecordsPersistAndAnswerQueries) {
    m_user->responseUserSceneData(parse(R"([{"story_id":201,"page_id":2,"choiced_page_id":"4","asset_id":1,
        "asset_num":"3","clear_flg":0,"point":9},{"story_id":"201","page_id":"3","clear_flg":"1"}])")
                                      .get());
    EXPECT_EQ(fixture::currentDatabase(), "main");
    // One cleared page completes the story: page 2 has clear_flg 0, page 3 has 1.
    EXPECT_TRUE(m_user->isCompleted(201));
    EXPECT_FALSE(m_user->isCompleted(202));
    restart();
    ASSERT_EQ(m_user->getUserSceneList().size(), 2u);
    std::vector<UserSceneData*> found = m_user->getUserSceneData(201, 2);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->getChoicedPageId(), 4);
    EXPECT_EQ(found[0]->getAssetNum(), 3);
    // The response carried 9 for this field, yet the record answers 0.
    EXPECT_EQ(found[0]->getPoint(), 0);  // not read
    EXPECT_TRUE(m_user->isCompleted(201));
    EXPECT_EQ(fixture::currentDatabase(), "main");
}

TEST_F(UserDataManagerTest, RewriteCutOffBeforeItsRowsKeepsThePreviousTable) {
    // The process dies (in a child, as a crash would) when the rewrite is about to write its
    // first row: the table dropped and made again by then must come back as it was.
    struct Case {
        const char* table;
        // Runs inside the child process, so its changes to memory never reach the parent's m_user.
        std::function<void(UserDataManager*)> rewrite;
    };
    const Case cases[] = {
        {"user_scenes",
         [](UserDataManager* user) { user->responseUserSceneData(parse("[" + cleared(100) + "]").get()); }},
        {"user_episodes",
         [](UserDataManager* user) {
             user->responseUserEpisodeStatus(parse(R"({"episode_list":[{"episode_id":9}]})").get());
         }},
    };
    clearStories({201});
    m_user->responseUserEpisodeStatus(parse(R"({"episode_list":[{"episode_id":2}]})").get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string insert = std::string("INSERT INTO ") + c.table;
        // The child inherits the open state. Leaving through _Exit runs no destructors, so nothing
        // gets the chance to commit or close the database. Code 7 proves that the INSERT was
        // reached; a rewrite that finishes ends with 0 and fails the check.
        EXPECT_EXIT(
            {
                KRSQLiteUtil::setStatementObserver([&insert](const std::string& sql) {
                    // Compares only the start of the statement, so the DROP and CREATE before it
                    // pass and the values after the table name do not matter.
                    if (sql.compare(0, insert.size(), insert) == 0) {
                        std::_Exit(7);
                    }
                });
                c.rewrite(m_user);
                std::_Exit(0);
            },
            testing::ExitedWithCode(7), "");
        // The parent reads the file as the dead child left it. Both tables are checked in both
        // rounds, so damage to the one not being rewritten would show too.
        restart();
        EXPECT_EQ(m_user->getOwnEpisodeList(), (std::vector<int>{2}));
        std::vector<int> storyIds;
        for (const UserSceneData* record : m_user->getUserSceneList()) {
            storyIds.push_back(record->getStoryId());
        }
        EXPECT_EQ(storyIds, (std::vector<int>{201}));
    }
}

TEST_F(UserDataManagerTest, PurchasedChoices) {
    // The second item lacks chapter and episode, which then count as 0; that is why it is found
    // under (0, 0, "x"). A purchase matches only if episode, chapter and billing id all agree.
    m_user->responsePurchasedChoice(
        parse(R"([{"billing_id":"premium_a","chapter_id":"3","episode_id":2},{"billing_id":"x"}])").get());
    EXPECT_TRUE(m_user->isPurchasedChoice(2, 3, "premium_a"));
    EXPECT_FALSE(m_user->isPurchasedChoice(2, 4, "premium_a"));
    EXPECT_FALSE(m_user->isPurchasedChoice(2, 3, "premium_b"));
    EXPECT_TRUE(m_user->isPurchasedChoice(0, 0, "x"));
    // An empty array replaces the list, so earlier purchases are forgotten.
    m_user->responsePurchasedChoice(parse("[]").get());
    EXPECT_FALSE(m_user->isPurchasedChoice(2, 3, "premium_a"));
}

TEST_F(UserDataManagerTest, MissingOrForeignUserDatabaseRestoresNothingAndIsKeptAside) {
    m_user->loadUserData();  // no user.db yet
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_TRUE(m_user->getUserSceneList().empty());

    // A user.db written with another key cannot be read: it is kept aside, never written over,
    // and the server's records go into a new file.
    const std::string phrase = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    // The other passphrase applies only while the fixture writes the file. With the usual one back
    // in place, the manager meets a user.db that its key cannot open.
    engine::Config::getInstance().set("KESTRO_DB_PASSPHRASE", "0123456789abcdefghijABCDEFGHIJ99");
    fixture::writeTable("user.db", true, "user_scenes", {{{"story_id", "201"}, {"clear_flg", "1"}}});
    engine::Config::getInstance().set("KESTRO_DB_PASSPHRASE", phrase);
    // The bytes are taken before the manager touches the file, to show later that the copy set
    // aside is identical.
    const std::string foreign = readFile(staticGetPath("user.db"));
    // Brings back the state SetUp leaves, with main.db as the current database.
    KRSQLiteUtil::init("main.db", true);

    restart();
    EXPECT_TRUE(m_user->getUserSceneList().empty());
    m_user->responseUserSceneData(parse("[" + cleared(300) + "]").get());
    m_user->responseUserEpisodeStatus(parse(R"({"episode_list":[{"episode_id":2}]})").get());
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_EQ(readFile(staticGetPath("user.db.unreadable")), foreign);
    EXPECT_TRUE(m_user->isCompleted(300));  // memory still follows the server
    restart();
    EXPECT_TRUE(m_user->isCompleted(300));  // and so does the new file
    // A second start, now with a readable user.db, must not touch the file set aside.
    EXPECT_EQ(readFile(staticGetPath("user.db.unreadable")), foreign);
}

TEST_F(UserDataManagerTest, TicketClockChecksEveryThreeTenthsOfASecond) {
    long long now = 1'700'000'000;
    // The lambda captures now by reference, so changing the variable moves the manager's clock.
    m_user->setTimeSource([&now] { return now; });
    m_user->responseUserStatus(parse(R"({"ticket_num":1,"timestamp":1699999900})").get());

    m_user->update(1.0f);  // not enabled: nothing happens
    EXPECT_EQ(m_user->getRemainingTime(), 0);
    m_user->setTicketClockEnabled(true);
    m_user->update(0.1f);
    m_user->update(0.1f);
    m_user->update(0.1f);  // 0.3 s consumed, the countdown is not below 0 yet
    EXPECT_EQ(m_user->getRemainingTime(), 0);
    m_user->update(0.05f);
    // The wait for a ticket is 9000 seconds and 100 have passed, which leaves 8900: 2 hours
    // (7200), 28 minutes (1680) and 20 seconds.
    EXPECT_EQ(m_user->getRemainingTime(), 8900);
    EXPECT_EQ(m_user->getRemainingTimeText(), "02:28:20");

    now += 5;  // the next check only comes 0.3 s later
    m_user->update(0.2f);
    EXPECT_EQ(m_user->getRemainingTime(), 8900);
    m_user->update(0.2f);
    EXPECT_EQ(m_user->getRemainingTime(), 8895);

    // Two tickets: the clock keeps the last value.
    m_user->responseUserStatus(parse(R"({"ticket_num":2,"timestamp":1699999900})").get());
    now += 100;
    m_user->update(0.4f);
    // With one ticket the check would give 9000 - 205 = 8795; the unchanged 8895 shows that no new
    // value was worked out.
    EXPECT_EQ(m_user->getRemainingTime(), 8895);
    EXPECT_FALSE(m_user->isSimpleLoginInFlight());
}

TEST_F(UserDataManagerTest, TicketClockAsksForOneLoginAtATime) {
    long long now = 1'700'000'000;
    m_user->setTimeSource([&now] { return now; });
    m_user->setTicketClockEnabled(true);
    // 10000 seconds have passed, more than the 9000 of the wait: the remaining time stops at 0
    // instead of going negative, and a login is requested.
    m_user->responseUserStatus(parse(R"({"ticket_num":0,"timestamp":1699990000})").get());
    m_user->update(0.4f);
    EXPECT_EQ(m_user->getRemainingTime(), 0);
    EXPECT_TRUE(m_user->isSimpleLoginInFlight());
    EXPECT_EQ(m_user->getRemainingTimeText(), "00:00:00");
    // Ends the request by hand, so that the next checks show whether the clock starts another.
    m_user->endSimpleLogin();
    now = 1699990000 + 8990;  // a wait that is not over: no login
    m_user->update(0.4f);
    EXPECT_EQ(m_user->getRemainingTime(), 10);
    EXPECT_FALSE(m_user->isSimpleLoginInFlight());
    // Exactly 9000 seconds have now passed: a remaining time of 0 is already enough for a login.
    now += 10;
    m_user->update(0.4f);
    EXPECT_TRUE(m_user->isSimpleLoginInFlight());
}

// Uses no fixture and never calls update() itself: the manager has to be driven by the scene
// manager, which is therefore created first.
TEST(UserDataManagerClock, RunsFromTheFramesOfTheSceneManager) {
    ASSERT_TRUE(kestro::KRSceneManager::create());
    ASSERT_TRUE(UserDataManager::create());
    UserDataManager* user = UserDataManager::getInstance();
    user->setTimeSource([] { return 10000LL; });
    user->getUserStatusData()->setTimestamp(10000 - 100);
    user->setTicketClockEnabled(true);
    // 20 frames of 1/60 s make about 0.333 s, just past the 0.3 s interval, so one check takes
    // place.
    for (int frame = 0; frame < 20; ++frame) {  // a third of a second at 60 frames a second
        engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(user->getRemainingTime(), 8900);
    UserDataManager::destroy();  // unregisters before it goes
    // A frame after the manager is gone would call into freed memory if it were still registered.
    engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
    kestro::KRSceneManager::destroy();
    engine::Director::destroyInstance();
}

TEST(UserDataManagerClock, RemainingTimeText) {
    ASSERT_TRUE(UserDataManager::create());
    UserDataManager* user = UserDataManager::getInstance();
    long long now = 10000;
    user->setTimeSource([&now] { return now; });
    user->setTicketClockEnabled(true);
    struct Case {
        long long elapsed;
        const char* text;
    };
    // The elapsed times follow from the 9000 second wait: 9000 - 3725 leaves 3725 seconds, which
    // is 1 hour, 2 minutes and 5 seconds. The last case is one second over and still shows zero.
    for (Case c : {Case{9000 - 3725, "01:02:05"}, Case{0, "02:30:00"}, Case{8999, "00:00:01"},
                   Case{9001, "00:00:00"}}) {
        user->getUserStatusData()->setTimestamp(static_cast<int>(now - c.elapsed));
        // Slightly more than the 0.3 s interval, so each pass triggers a check with the new
        // timestamp.
        user->update(0.31f);
        EXPECT_EQ(user->getRemainingTimeText(), c.text) << c.elapsed;
    }
    UserDataManager::destroy();
}

}  // namespace
