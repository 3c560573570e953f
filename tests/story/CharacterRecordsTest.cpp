/*
 * Checks how rows of character data become records and how a display name is made from them, the
 * player's name and the chosen language. A helper parses each row from JSON text, while the
 * fixture points the settings at a temporary directory and removes the user data and story
 * singletons after each test. A test that needs a player's name or a language creates the
 * singleton itself, so the behaviour before either exists can be checked too.
 */
#include "data/KRLocalDataManager.h"
#include "data/UserDataManager.h"
#include "data/UserStatusData.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "story/CharacterImageData.h"
#include "story/CharacterMasterData.h"
#include "story/CharacterPositionData.h"
#include "story/GameManager.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using CharacterPtr = std::unique_ptr<CharacterMasterData>;

// The parsed tree is freed on return, so the record has to hold its own copies. EXPECT is used
// because ASSERT needs a function returning void.
CharacterPtr character(const std::string& text) {
    engine::JsonPtr json(Json::parse(text));
    EXPECT_TRUE(json) << text;
    return CharacterPtr(CharacterMasterData::create(json.get()));
}

// The story state and the player's status live in singletons: each test starts without them and
// with its own settings file.
class CharacterRecordsTest : public ::testing::Test {
protected:
    // The path is set before the reload, so that the store takes its values from the temporary
    // directory and not from an earlier test's settings.
    void SetUp() override {
        m_savedWritable = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_dir.path());
        engine::KeyValueStore::getInstance()->reload();
    }
    // Both destroys run whether or not the test created the singletons, so they have to accept a
    // missing instance.
    void TearDown() override {
        UserDataManager::destroy();
        GameManager::destroy();
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritable);
        engine::KeyValueStore::getInstance()->reload();
    }
    static void setPlayer(const std::string& first, const std::string& last) {
        ASSERT_TRUE(UserDataManager::create());
        UserDataManager::getInstance()->getUserStatusData()->setFirstName(first);
        UserDataManager::getInstance()->getUserStatusData()->setLastName(last);
    }

    kestro_test::TempDirectory m_dir;
    std::string m_savedWritable;
};

TEST_F(CharacterRecordsTest, HeroineFlag) {
    struct Case {
        const char* row;
        bool heroine;
    };
    // The flag is true for values above 0, also when given as numeric text; a missing value, -1
    // and a plain word mean false.
    for (Case c :
         {Case{R"({"myself":0})", false}, Case{R"({})", false}, Case{R"({"myself":"1"})", true},
          Case{R"({"myself":2})", true}, Case{R"({"myself":-1})", false}, Case{R"({"myself":"x"})", false}}) {
        EXPECT_EQ(character(c.row)->getIsMyself(), c.heroine) << c.row;
    }
}

TEST_F(CharacterRecordsTest, PositionsKeepTheLaterDuplicateAndImagesTheFirstMatch) {
    // positions and images are strings that hold JSON arrays, hence the escaped quotes.
    CharacterPtr kai = character(R"({"character_id":"2","nick_name":"Kai",
        "positions":"[{\"position_id\":3,\"x-pt\":0.1},{\"position_id\":3,\"x-pt\":0.9,\"y-pt\":\"0.4\"}]",
        "images":"[{\"expression_id\":1,\"style_id\":2,\"image\":\"a.png\"},{\"expression_id\":1,\"style_id\":2,\"image\":\"b.png\"}]"})");
    ASSERT_NE(kai->getCharacterPositionData(3), nullptr);
    EXPECT_FLOAT_EQ(kai->getCharacterPositionData(3)->x, 0.9f);
    EXPECT_FLOAT_EQ(kai->getCharacterPositionData(3)->y, 0.4f);
    EXPECT_FLOAT_EQ(kai->getCharacterPositionData(3)->getScale(), 1.0f);
    EXPECT_EQ(kai->getCharacterImageData(2, 1)->getImagePath(), "a.png");
    // The style comes first and the expression second; swapped, the lookup finds nothing.
    EXPECT_EQ(kai->getCharacterImageData(1, 2), nullptr);

    kai->addCharacterPositionData(3, CharacterPositionData::create(nullptr));
    EXPECT_FLOAT_EQ(kai->getCharacterPositionData(3)->x, 0.0f);

    CharacterPtr broken = character(R"({"positions":"[{","images":7})");
    EXPECT_EQ(broken->getCharacterPositionData(0), nullptr);
    EXPECT_TRUE(broken->getImageList().empty());
}

TEST_F(CharacterRecordsTest, HeroineNameBeforeAndAfterTheStatusExists) {
    CharacterPtr heroine = character(R"({"myself":1,"nick_name":"[namae] chan"})");
    // Without user data the heroine has a fixed name; with it she gets the first and last name,
    // and her nickname is not used.
    EXPECT_EQ(heroine->getDisplayName(), "Heroine");
    setPlayer("Aki", "Mori");
    EXPECT_EQ(heroine->getDisplayName(), "Aki Mori");
}

TEST_F(CharacterRecordsTest, NicknamePlaceholdersAndLanguage) {
    setPlayer("Aki", "Mori");
    ASSERT_TRUE(GameManager::create());
    CharacterPtr friendly = character(R"({"nick_name":"[myouji] [namae]"})");
    EXPECT_EQ(friendly->getDisplayName(), "Mori Aki");
    CharacterPtr twice = character(R"({"nick_name":"[namae]-[name]-[namae]"})");
    EXPECT_EQ(twice->getDisplayName(), "Aki-Aki-Aki");

    CharacterPtr kai = character(R"({"nick_name":"Kai"})");
    EXPECT_EQ(kai->getDisplayName(), "Kai");  // no translation: the language is ignored
    GameManager::getInstance()->setTransAvailable(true);
    EXPECT_EQ(kai->getDisplayName(), "");  // language 2 without an English name
    kai->setEnNickname("Kai [myouji]");
    EXPECT_EQ(kai->getDisplayName(), "Kai Mori");
    GameManager::getInstance()->setTransLang(1);
    EXPECT_EQ(kai->getDisplayName(), "Kai");
    GameManager::getInstance()->setTransLang(3);
    EXPECT_EQ(kai->getDisplayName(), "");
}

TEST_F(CharacterRecordsTest, PlaceholdersAreReplacedInOrder) {
    // The first name is inserted before the last name is looked for, so a first name holding the
    // last-name placeholder gets the last name too; the names are inserted as they stand.
    setPlayer("[myouji]$&", "Mori");
    // The order is [namae], [myouji], [name]: the text becomes [myouji]$&/[myouji]/[name], then
    // Mori$&/Mori/[name], and the first name put in last keeps its [myouji]. The $& would expand
    // to the match if the name were used as a regex replacement.
    EXPECT_EQ(GameManager::replaceNamePlaceholders("[namae]/[myouji]/[name]"), "Mori$&/Mori/[myouji]$&");
    EXPECT_EQ(GameManager::replaceNamePlaceholders("no names"), "no names");
    UserDataManager::destroy();
    EXPECT_EQ(GameManager::replaceNamePlaceholders("[namae]!"), "!");
}

TEST_F(CharacterRecordsTest, TranslationLanguageIsASetting) {
    ASSERT_TRUE(GameManager::create());
    EXPECT_EQ(GameManager::getInstance()->getTransLang(), 2);
    EXPECT_FALSE(GameManager::getInstance()->isTransAvailable());
    GameManager::getInstance()->setTransLang(1);
    EXPECT_EQ(KRLocalDataManager::getInstance()->getIntegerForKey("TRANS_LANG_KEY"), 1);
    GameManager::destroy();
    // Makes the store read its settings again, so the 1 found below has to come from what was
    // saved.
    engine::KeyValueStore::getInstance()->reload();
    ASSERT_TRUE(GameManager::create());
    EXPECT_EQ(GameManager::getInstance()->getTransLang(), 1);
}

}  // namespace
