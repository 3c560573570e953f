/*
 * Checks that SaveManager keeps one save per episode as JSON text in KRLocalDataManager and reads
 * it back. The tests either save and load through SaveManager or use store() and stored() to plant
 * and inspect the raw text behind its back. The last test adds UserDataManager, which writes
 * server saves into the same slots and reads episode points from them.
 */
#include "data/SaveManager.h"

#include "WritableDirectoryTest.h"
#include "data/KRLocalDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserSaveData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using SavePtr = std::unique_ptr<UserSaveData>;

class SaveManagerTest : public WritableDirectoryTest {
protected:
    // The base class prepares the writable directory first; tear-down destroys the manager before
    // that directory's own clean-up.
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        ASSERT_TRUE(SaveManager::create());
        m_saves = SaveManager::getInstance();
    }
    void TearDown() override {
        SaveManager::destroy();
        WritableDirectoryTest::TearDown();
    }
    // Builds the slot key by hand, for example USER_SAVE_DATA_5 for episode 5. It has to match the
    // key SaveManager uses, or the planted text would not be found.
    static void store(int episode, const std::string& text) {
        KRLocalDataManager::getInstance()->setStringForKey("USER_SAVE_DATA_" + std::to_string(episode), text);
    }
    static std::string stored(int episode) {
        return KRLocalDataManager::getInstance()->getStringForKey("USER_SAVE_DATA_" +
                                                                  std::to_string(episode));
    }

    SaveManager* m_saves = nullptr;
};

TEST_F(SaveManagerTest, StoredFormAndRoundTrip) {
    UserSaveData save;
    save.setEpisodeId(2);
    save.setChapterId(3);
    save.setPageId(15);
    save.setPoint(40);
    save.setPageList({11, 12, 15});
    m_saves->saveUserSaveData(&save);
    // The text is compared as a whole, so the order of the members counts, as does the form:
    // single values are written as text, the page list as numbers.
    EXPECT_EQ(stored(2),
              R"({"page_id":"15","chapter_id":"3","episode_id":"2","point":"40","page_list":[11,12,15]})");

    // getUserSaveData() hands over a new object that the caller must delete, hence the SavePtr.
    SavePtr back(m_saves->getUserSaveData(2));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getEpisodeId(), 2);
    EXPECT_EQ(back->getChapterId(), 3);
    EXPECT_EQ(back->getPageId(), 15);
    EXPECT_EQ(back->getPoint(), 40);
    EXPECT_EQ(back->getPageList(), (std::vector<int>{11, 12, 15}));
    EXPECT_EQ(m_saves->getUserSaveData(3), nullptr);

    UserSaveData empty;
    // A save that was never filled in has episode 0 and therefore lands in slot 0.
    m_saves->saveUserSaveData(&empty);
    EXPECT_EQ(stored(0), R"({"page_id":"0","chapter_id":"0","episode_id":"0","point":"0","page_list":[]})");
}

TEST_F(SaveManagerTest, ASecondSaveOfAnEpisodeReplacesTheFirst) {
    UserSaveData save;
    save.setEpisodeId(4);
    save.setPageId(2);
    m_saves->saveUserSaveData(&save);
    save.setPageId(9);
    save.setPageList({9});
    m_saves->saveUserSaveData(&save);
    SavePtr back(m_saves->getUserSaveData(4));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPageId(), 9);
    EXPECT_EQ(back->getPageList(), (std::vector<int>{9}));
}

TEST_F(SaveManagerTest, ReadsNumbersAndTextAlike) {
    struct Case {
        const char* text;
        int page;
        int point;
        std::vector<int> pages;
    };
    // Single values accept numbers and numeric text, reading leading digits ("12abc" is 12, "x" is
    // 0). List entries are stricter: "3" and true become 0, and 4.9 is cut to 4. Missing fields
    // are 0, and a page_list that is text gives an empty list.
    const std::vector<Case> cases{
        {R"({"page_id":15,"chapter_id":3,"episode_id":2,"point":-5,"page_list":[1,2]})", 15, -5, {1, 2}},
        {R"({"page_id":"7","episode_id":"2","page_list":["3",4,true,4.9]})", 7, 0, {0, 4, 0, 4}},
        {R"({"episode_id":2})", 0, 0, {}},
        {R"({"page_id":"x","point":"12abc","page_list":"[1]"})", 0, 12, {}},
    };
    for (const Case& c : cases) {
        store(2, c.text);
        SavePtr save(m_saves->getUserSaveData(2));
        ASSERT_TRUE(save) << c.text;
        EXPECT_EQ(save->getPageId(), c.page) << c.text;
        EXPECT_EQ(save->getPoint(), c.point) << c.text;
        EXPECT_EQ(save->getPageList(), c.pages) << c.text;
    }
}

TEST_F(SaveManagerTest, DamagedSlotIsNoSlot) {
    // Valid JSON is not enough: an array, a number, a text and null are refused like broken text,
    // since a save has to be an object.
    for (const char* text : {"", "{\"page_id\":", "[1,2]", "12", "\"text\"", "null"}) {
        store(5, text);
        EXPECT_EQ(m_saves->getUserSaveData(5), nullptr) << text;
    }
}

TEST_F(SaveManagerTest, ServerSavesAndTheEpisodePoint) {
    ASSERT_TRUE(UserDataManager::create());
    UserDataManager* user = UserDataManager::getInstance();
    EXPECT_EQ(user->getEpisodePoint(3), 0);
    engine::JsonPtr list(Json::parse(
        R"([{"episode_id":"3","chapter_id":"5","page_id":"1","point":"45","page_list":[]},{"episode_id":4,"point":2}])"));
    user->responseUserSaveData(list.get());
    EXPECT_EQ(user->getEpisodePoint(3), 45);
    EXPECT_EQ(user->getEpisodePoint(4), 2);
    // The server's save is stored in the same form as a local one.
    EXPECT_EQ(stored(3), R"({"page_id":"1","chapter_id":"5","episode_id":"3","point":"45","page_list":[]})");
    // Overwriting the slot shows that the point is read from it each time: 45 is not remembered,
    // and a damaged slot counts as 0.
    store(3, "broken");
    EXPECT_EQ(user->getEpisodePoint(3), 0);
    UserDataManager::destroy();
}

}  // namespace
