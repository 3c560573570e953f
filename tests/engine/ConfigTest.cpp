/*
 * Checks the key=value parser on one text with awkward lines, and the length and characters of a
 * pass phrase in the build settings.
 */
#include "engine/base/Config.h"

#include <gtest/gtest.h>

namespace {

TEST(Config, ParsesKeysSkippingCommentsAndJunk) {
    // A repeated key takes its last value, so A gives 3. A line is split at its first '=', so URL
    // keeps the one in "?x=y".
    engine::Config config =
        engine::Config::parse("# comment\n\nA=1\n  B = two words \nnot a setting\nA=3\nURL=http://h/p?x=y\n");
    EXPECT_EQ(config.get("A"), "3");
    EXPECT_EQ(config.get("B"), "two words");
    EXPECT_EQ(config.get("URL"), "http://h/p?x=y");
    EXPECT_FALSE(config.has("not a setting"));
    EXPECT_EQ(config.get("MISSING", "fallback"), "fallback");
}

TEST(Config, BuildSettingsCarryA32CharacterPassPhrase) {
    std::string phrase = engine::Config::getInstance().get("KESTRO_DB_PASSPHRASE");
    ASSERT_EQ(phrase.size(), 32u);
    for (char c : phrase) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    }
}

}  // namespace
