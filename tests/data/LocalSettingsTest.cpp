/*
 * Checks three singletons that follow the same cycle of create, getInstance and destroy: stored
 * settings, a memory arena that is reset as a whole, and a set of flag bits. The settings are
 * tested across a simulated restart and with list text that does not parse. The arena tests follow
 * addresses and totals through rounding, overflow and reset.
 */
#include "data/KRLocalDataManager.h"
#include "data/KRTempMemoryManager.h"
#include "data/TutorialManager.h"

#include "WritableDirectoryTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class LocalSettingsTest : public WritableDirectoryTest {
protected:
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        ASSERT_TRUE(KRLocalDataManager::create());
        m_local = KRLocalDataManager::getInstance();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so the manager goes before the directory it was
        // created under.
        KRLocalDataManager::destroy();
        WritableDirectoryTest::TearDown();
    }
    KRLocalDataManager* m_local = nullptr;
};

TEST_F(LocalSettingsTest, ValuesAndDefaultsSurviveARestart) {
    // Nothing is stored yet, so the given default comes back, or empty text where none is given.
    EXPECT_FLOAT_EQ(m_local->getFloatForKey("AUTO_SPEED", 1.0f), 1.0f);
    EXPECT_EQ(m_local->getIntegerForKey("TRANS_LANG_KEY", 2), 2);
    EXPECT_EQ(m_local->getStringForKey("USER_STATUS_DATA"), "");
    m_local->setFloatForKey("AUTO_SPEED", 2.0f);
    m_local->setIntegerForKey("LAST_PLAYED_EPISODE_ID", 3);
    m_local->setBoolForKey("flag", true);
    m_local->setDoubleForKey("d", 0.1);
    m_local->setStringForKey("BANNER_IMAGE_URL", "https://example.invalid/x");
    // The length of 2 keeps the leading zero byte, which would otherwise end the string at once.
    m_local->setDataForKey("raw", std::string("\0\x01", 2));

    KRLocalDataManager::destroy();
    // Reloading the store makes the values below come from what was saved rather than from memory.
    // The manager is then created anew and m_local fetched again, as the old pointer is no longer
    // valid.
    engine::KeyValueStore::getInstance()->reload();
    ASSERT_TRUE(KRLocalDataManager::create());
    m_local = KRLocalDataManager::getInstance();
    EXPECT_FLOAT_EQ(m_local->getFloatForKey("AUTO_SPEED", 1.0f), 2.0f);
    EXPECT_EQ(m_local->getIntegerForKey("LAST_PLAYED_EPISODE_ID", 1), 3);
    EXPECT_TRUE(m_local->getBoolForKey("flag"));
    EXPECT_DOUBLE_EQ(m_local->getDoubleForKey("d"), 0.1);
    EXPECT_EQ(m_local->getStringForKey("BANNER_IMAGE_URL"), "https://example.invalid/x");
    EXPECT_EQ(m_local->getDataForKey("raw"), std::string("\0\x01", 2));
}

TEST_F(LocalSettingsTest, IntegerListsAreStoredAsJsonText) {
    m_local->setIntegerListKey("SAVE_PAGE_ID_LIST", {3, 4, 5});
    EXPECT_EQ(m_local->getStringForKey("SAVE_PAGE_ID_LIST"), "[3,4,5]");
    EXPECT_EQ(m_local->getIntegerListForKey("SAVE_PAGE_ID_LIST"), (std::vector<int>{3, 4, 5}));
    m_local->setIntegerListKey("EMPTY", {});
    EXPECT_EQ(m_local->getStringForKey("EMPTY"), "[]");
    EXPECT_TRUE(m_local->getIntegerListForKey("EMPTY").empty());
    m_local->setIntegerListKey("NEG", {-1, 0, 2147483647});
    EXPECT_EQ(m_local->getIntegerListForKey("NEG"), (std::vector<int>{-1, 0, 2147483647}));

    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Anything but a complete JSON list gives an empty result, so "[1," does not yield its 1.
    // Inside a list each element is converted on its own: "a" gives 0 and true gives 1.
    for (const Case& c : {Case{"", {}}, Case{"not json", {}}, Case{"{\"a\":1}", {}}, Case{"7", {}},
                          Case{"[1,", {}}, Case{"[\"a\",2,true]", {0, 2, 1}}}) {
        m_local->setStringForKey("LIST", c.text);
        EXPECT_EQ(m_local->getIntegerListForKey("LIST"), c.expected) << c.text;
    }
    EXPECT_TRUE(m_local->getIntegerListForKey("AUTO_SAVE_PAGE_ID_LIST").empty());
}

class TempMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(KRTempMemoryManager::create());
        m_arena = KRTempMemoryManager::getInstance();
    }
    void TearDown() override { KRTempMemoryManager::destroy(); }
    KRTempMemoryManager* m_arena = nullptr;
};

TEST_F(TempMemoryTest, RoundsUpToEightAndResets) {
    // Sizes round up to multiples of 8: 1 takes 8, 8 takes 8 and 9 takes 16, so the total goes 8,
    // 16, 32 and the blocks start at offsets 0, 8 and 16.
    char* first = static_cast<char*>(m_arena->alloc(1));
    EXPECT_EQ(m_arena->getTotal(), 8u);
    char* second = static_cast<char*>(m_arena->alloc(8));
    EXPECT_EQ(m_arena->getTotal(), 16u);
    char* third = static_cast<char*>(m_arena->alloc(9));
    EXPECT_EQ(m_arena->getTotal(), 32u);
    EXPECT_EQ(second, first + 8);
    EXPECT_EQ(third, first + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
    m_arena->freeAll();
    EXPECT_EQ(m_arena->getTotal(), 0u);
    // After the reset the same memory is handed out again, so pointers from before freeAll must
    // not be used any more.
    EXPECT_EQ(m_arena->alloc(3), first);
    EXPECT_TRUE(KRTempMemoryManager::create());  // a second create keeps the instance
    EXPECT_EQ(KRTempMemoryManager::getInstance(), m_arena);
}

TEST_F(TempMemoryTest, RequestsThatDoNotFitGetTheirOwnBlockUntilTheReset) {
    const size_t size = KRTempMemoryManager::kBufferSize;
    // Leaves exactly 16 bytes free in the buffer for the steps below.
    char* body = static_cast<char*>(m_arena->alloc(size - 16));
    ASSERT_TRUE(m_arena->isInBuffer(body));
    std::memset(body, 'a', size - 16);

    char* big = static_cast<char*>(m_arena->alloc(1000));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_arena->isInBuffer(big));
    std::memset(big, 'b', 1000);
    // A block of its own does not count toward the buffer's total, and the 16 bytes stay available
    // for a smaller request.
    EXPECT_EQ(m_arena->getTotal(), size - 16);
    EXPECT_EQ(m_arena->getOverflowCount(), 1u);

    char* tail = static_cast<char*>(m_arena->alloc(16));  // still fits exactly
    EXPECT_EQ(tail, body + size - 16);
    EXPECT_EQ(m_arena->getTotal(), size);
    char* beyond = static_cast<char*>(m_arena->alloc(1));
    EXPECT_FALSE(m_arena->isInBuffer(beyond));
    EXPECT_EQ(m_arena->getOverflowCount(), 2u);

    char* whole = static_cast<char*>(m_arena->alloc(size + 1));
    ASSERT_NE(whole, nullptr);
    // Writes the last of the size + 1 bytes, to show that the block really is that long.
    whole[size] = 'c';
    // Rounding the largest size_t up to a multiple of 8 would wrap to 0, so this request must be
    // refused and not treated as a tiny one.
    EXPECT_EQ(m_arena->alloc(static_cast<size_t>(-1)), nullptr);

    m_arena->freeAll();
    EXPECT_EQ(m_arena->getOverflowCount(), 0u);
    EXPECT_EQ(m_arena->alloc(8), body);
}

TEST(TutorialManager, FlagsAsBits) {
    ASSERT_TRUE(TutorialManager::create());
    TutorialManager* tutorial = TutorialManager::getInstance();
    EXPECT_EQ(tutorial->getFlags(), 0);
    tutorial->setFlags(1);
    // Setting adds bits to those already there: 1 | 4 = 5.
    tutorial->setTutorial(4, true);
    EXPECT_EQ(tutorial->getFlags(), 5);
    EXPECT_TRUE(tutorial->isTutorial(4));
    EXPECT_FALSE(tutorial->isTutorial(2));
    // One shared bit is enough: 5 & 6 = 4, although bit 2 is not set.
    EXPECT_TRUE(tutorial->isTutorial(2 | 4));
    tutorial->setTutorial(1, false);
    EXPECT_EQ(tutorial->getFlags(), 4);
    // Several flags can be set at once, and one that is already set stays: 4 | 12 = 12.
    tutorial->setTutorial(4 | 8, true);
    EXPECT_EQ(tutorial->getFlags(), 12);
    TutorialManager::destroy();
    EXPECT_EQ(TutorialManager::getInstance(), nullptr);
    ASSERT_TRUE(TutorialManager::create());
    // A new instance starts without flags, so the 12 from before is gone.
    EXPECT_EQ(TutorialManager::getInstance()->getFlags(), 0);
    TutorialManager::destroy();
}

}  // namespace
