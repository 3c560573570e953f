/*
 * Checks that typed values come back unchanged from the key-value store's file, that a damaged
 * file is set aside, and that a killed writer leaves a loadable one. The store is a singleton, so
 * the fixture points the writable path at a temporary directory and calls reload(), which makes
 * the store read its file again and forget what it held in memory. Tests set values, reload and
 * read them back, or put bytes straight into settings.kv before reloading. Damage shows in the
 * captured log and in the .damaged copy next to the file.
 */
#include "engine/storage/KeyValueStore.h"

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

using engine::FileUtils;
using engine::KeyValueStore;

std::string readFile(const std::string& path) {
    return FileUtils::getInstance()->getDataFromFile(path);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class KeyValueStoreTest : public ::testing::Test {
protected:
    // The reload has to follow the path change: until then the singleton still holds the values of
    // the previous path.
    void SetUp() override {
        m_savedWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(m_dir.path());
        store()->reload();
    }
    // Reloading from the restored path drops this test's values from the singleton; m_dir is
    // destroyed only later, with the fixture.
    void TearDown() override {
        FileUtils::getInstance()->setWritablePath(m_savedWritable);
        store()->reload();
    }
    static KeyValueStore* store() { return KeyValueStore::getInstance(); }
    std::string filePath() const { return m_dir.path() + "settings.kv"; }

    kestro_test::TempDirectory m_dir;
    std::string m_savedWritable;
};

TEST_F(KeyValueStoreTest, TypedValuesSurviveAReload) {
    EXPECT_FLOAT_EQ(store()->getFloatForKey("AUTO_SPEED", 1.0f), 1.0f);
    EXPECT_EQ(store()->getIntegerForKey("missing"), 0);
    EXPECT_EQ(store()->getStringForKey("missing", "d"), "d");
    EXPECT_FALSE(store()->getBoolForKey("missing"));

    // Fourteen written bytes plus the literal's own NUL make 15, so the value starts and ends with
    // a zero byte. Without the length, the constructor would stop at the first NUL and give an
    // empty string.
    const std::string binary("\0\x01\xff\n end 3 00\n", 15);
    store()->setFloatForKey("AUTO_SPEED", 2.0f);
    store()->setFloatForKey("f", 0.1f);
    store()->setDoubleForKey("d", 0.1);
    store()->setIntegerForKey("i", -2147483647 - 1);
    store()->setBoolForKey("b", true);
    store()->setStringForKey("s", "caf\xC3\xA9 \"[1,2]\"");
    store()->setStringForKey("", "empty key");
    store()->setDataForKey("data", binary);
    store()->reload();

    // Exact comparison, not EXPECT_FLOAT_EQ: 0.1f and 0.1 have no exact binary form, so the file
    // has to keep enough precision to give the same bits back.
    EXPECT_EQ(store()->getFloatForKey("AUTO_SPEED", 1.0f), 2.0f);
    EXPECT_EQ(store()->getFloatForKey("f"), 0.1f);
    EXPECT_EQ(store()->getDoubleForKey("d"), 0.1);
    EXPECT_EQ(store()->getIntegerForKey("i"), -2147483647 - 1);
    EXPECT_TRUE(store()->getBoolForKey("b"));
    EXPECT_EQ(store()->getStringForKey("s"), "caf\xC3\xA9 \"[1,2]\"");
    EXPECT_EQ(store()->getStringForKey(""), "empty key");
    EXPECT_EQ(store()->getDataForKey("data"), binary);

    store()->deleteValueForKey("s");
    store()->reload();
    EXPECT_FALSE(store()->hasKey("s"));
    EXPECT_TRUE(store()->hasKey("i"));
}

TEST_F(KeyValueStoreTest, TextThatDoesNotConvertGivesTheDefault) {
    store()->setStringForKey("text", "abc");
    // Over the int limit of 2147483647: the default 7 must come back, not a clamped or wrapped
    // number.
    store()->setStringForKey("big", "99999999999");
    EXPECT_EQ(store()->getIntegerForKey("text", 7), 7);
    EXPECT_EQ(store()->getIntegerForKey("big", 7), 7);
    EXPECT_FLOAT_EQ(store()->getFloatForKey("text", 1.5f), 1.5f);
    EXPECT_TRUE(store()->getBoolForKey("text", true));
    store()->setIntegerForKey("n", 3);
    EXPECT_TRUE(store()->getBoolForKey("n"));
    EXPECT_EQ(store()->getStringForKey("n"), "3");
}

TEST_F(KeyValueStoreTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    std::map<std::string, std::string> values{{"AUTO_SPEED", "2"}, {"USER_STATUS_DATA", "{\"name\":\"x\"}"}};
    const std::string good = KeyValueStore::encode(values);
    std::string flipped = good;
    // Turns the "a" of "name" into "A" (0x61 ^ 0x20 = 0x41). The length stays the same, so only a
    // check of the content can notice it.
    flipped[good.find("name") + 1] ^= 0x20;

    std::vector<std::pair<std::string, std::string>> cases{
        {"garbage", "\x13\x37 not a store at all \xff"},
        {"empty", ""},
        {"flipped byte", flipped},
        {"trailing bytes", good + "x"},
        {"huge length", "kestro-kv 1\n99999999999999 1\nab"},
    };
    for (size_t cut = 0; cut < good.size(); ++cut) {
        cases.push_back({"truncated at " + std::to_string(cut), good.substr(0, cut)});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(filePath(), bytes);
        engine::LogCapture logged;
        store()->reload();
        EXPECT_TRUE(logged.contains("settings.kv is damaged")) << logged.text();
        EXPECT_FALSE(store()->hasKey("AUTO_SPEED"));
        EXPECT_FALSE(std::filesystem::exists(filePath()));
        EXPECT_EQ(readFile(filePath() + ".damaged"), bytes);
    }

    // The good file loads without a word, and a new value does not touch the damaged copy.
    writeFile(filePath(), good);
    engine::LogCapture logged;
    store()->reload();
    EXPECT_EQ(logged.text(), "");
    EXPECT_EQ(store()->getStringForKey("USER_STATUS_DATA"), "{\"name\":\"x\"}");
    store()->setIntegerForKey("other", 1);
    // The last damaged case was the longest cut, so the copy still holds the good bytes without
    // the final one.
    EXPECT_EQ(readFile(filePath() + ".damaged"), good.substr(0, good.size() - 1));
}

// A child process writes rounds of values without pause and is killed at random moments. After
// every kill the file must load cleanly, and every key must hold a value of the last round or of
// the one before (keys are written in a fixed order, the large blob first).
TEST_F(KeyValueStoreTest, SurvivesBeingKilledWhileWriting) {
    const std::vector<std::string> keys{"k0", "k1", "k2", "k3"};
    const size_t blobSize = 64 * 1024;
    std::random_device device;
    unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    int lastSeen = 0;
    for (int attempt = 0; attempt < 25; ++attempt) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If the kill fell after k1 of round 8, the file holds blob 8 and keys 8, 8, 7, 7; the
            // next child starts at 7 + 1 = 8 again. Starting after the blob's round, at 9, could
            // leave k3 two rounds behind.
            store()->reload();
            // Resume after the last complete round, so that every key moves by one round at a time.
            for (int round = store()->getIntegerForKey(keys.back()) + 1; round < 1000000; ++round) {
                store()->setDataForKey("blob", std::string(blobSize, static_cast<char>('a' + round % 26)) +
                                                   std::to_string(round));
                for (const std::string& key : keys) {
                    store()->setIntegerForKey(key, round);
                }
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        ::kill(child, SIGKILL);
        // The wait ends only when the child is gone, so the child cannot write to the file while
        // the parent loads it.
        int status = 0;
        ::waitpid(child, &status, 0);

        engine::LogCapture logged;
        store()->reload();
        ASSERT_EQ(logged.text(), "") << "attempt " << attempt;
        if (!store()->hasKey("blob")) {
            continue;  // killed before the first value reached the disk
        }
        std::string blob = store()->getDataForKey("blob");
        ASSERT_GT(blob.size(), blobSize);
        int blobRound = std::stoi(blob.substr(blobSize));
        EXPECT_EQ(blob.substr(0, blobSize), std::string(blobSize, static_cast<char>('a' + blobRound % 26)));
        // Keys are written in order after the blob, so values may only fall along the list: 8, 8,
        // 7, 7 is possible, 8, 7, 8, 7 is not. A key not yet written in round 1 reads as 0, which
        // is blobRound - 1.
        int previous = blobRound;
        for (const std::string& key : keys) {
            int round = store()->getIntegerForKey(key, 0);
            EXPECT_TRUE(round == blobRound || round == blobRound - 1)
                << key << " " << round << " " << blobRound;
            EXPECT_LE(round, previous) << key;
            previous = round;
        }
        EXPECT_GE(blobRound, lastSeen);
        lastSeen = blobRound;
    }
    EXPECT_GT(lastSeen, 0) << "no child got a value written";
    EXPECT_FALSE(std::filesystem::exists(filePath() + ".damaged"));
}

}  // namespace
