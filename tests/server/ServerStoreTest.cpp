// The server's own database: encrypted with its pass phrase (it holds the token secrets), and
// nonces remembered for one timestamp window.
#include "engine/base/Log.h"
#include "server/ServerStore.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using server::ServerStore;

// Each test opens a ServerStore on a file in its own temporary directory and judges it by return
// values, row counts, the captured log and the raw bytes on disk. Time never comes from a clock
// here: issueToken and rememberNonce are given the current second as a number, so windows can be
// crossed without waiting. A store has to be opened with success before it will issue tokens.
TEST(ServerStore, TokenSecretsAreNeverInTheClearOnDisk) {
    kestro_test::TempDirectory dir;
    const std::string path = dir.path() + "server.db";
    std::string tokenKey;
    std::string tokenSecret;
    {
        ServerStore store;
        ASSERT_TRUE(store.open(path, "first-pass-phrase"));
        ServerStore::Device device;
        device.uuid = "device-plain-text-marker";
        device.osType = "1";
        ASSERT_TRUE(store.issueToken(device, 1000, tokenKey, tokenSecret));
    }
    // The block above has ended, so the first store is destroyed before its file is read and
    // opened again.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find(tokenSecret), std::string::npos);
    EXPECT_EQ(bytes.str().find("device-plain-text-marker"), std::string::npos);

    ServerStore wrong;
    EXPECT_FALSE(wrong.open(path, "another-pass-phrase"));
    ServerStore right;
    ASSERT_TRUE(right.open(path, "first-pass-phrase"));
    EXPECT_EQ(right.deviceCount(), 1);
}

TEST(ServerStore, NoncesAreRememberedForOneWindow) {
    kestro_test::TempDirectory dir;
    ServerStore store;
    ASSERT_TRUE(store.open(dir.path() + "server.db", "pass"));
    EXPECT_TRUE(store.rememberNonce("n1", 1000, 1000, 600));
    EXPECT_FALSE(store.rememberNonce("n1", 1000, 1001, 600));
    // Same timestamp as n1 but another nonce, so the timestamp alone does not make a repeat.
    EXPECT_TRUE(store.rememberNonce("n2", 1000, 1002, 600));
    // Once its timestamp left the window the nonce is forgotten (its request is refused for
    // the timestamp anyway).
    EXPECT_TRUE(store.rememberNonce("n3", 1700, 1700, 600));
    // At time 1700 with a window of 600 the oldest timestamp kept is 1100, so n1 and n2 (both
    // 1000) are gone and n3 remains.
    EXPECT_EQ(store.nonceCount(), 1);
}

TEST(ServerStore, AnEmptyPassPhraseIsRefused) {
    kestro_test::TempDirectory dir;
    const std::string path = dir.path() + "server.db";
    engine::LogCapture log;
    ServerStore store;
    EXPECT_FALSE(store.open(path, ""));
    EXPECT_TRUE(log.contains("the pass phrase is empty"));
    // The refusal has to come before a file is created.
    EXPECT_FALSE(std::ifstream(path).good());
    ServerStore::Device device;
    device.uuid = "device";
    device.osType = "1";
    std::string tokenKey;
    std::string tokenSecret;
    EXPECT_FALSE(store.issueToken(device, 1000, tokenKey, tokenSecret));
}
