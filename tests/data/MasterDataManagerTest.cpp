/*
 * Runs MasterDataManager against small databases written during set-up and checks its lists,
 * lookups and fallbacks. A typical test calls a load method and then reads through the getters,
 * while constants, products and exchange items are fed in as JSON lists. The selected database of
 * KRSQLiteUtil is state shared by the fixture and the manager, so many tests read the marker
 * afterwards to see that main.db is current again. English texts need both the translation flag
 * and an en.db, which have to be set up before loading.
 */
#include "data/MasterDataManager.h"

#include "MasterDataFixture.h"
#include "engine/base/Log.h"
#include "story/CharacterImageData.h"
#include "story/CharacterMasterData.h"
#include "story/CharacterPositionData.h"
#include "story/EpisodeMasterData.h"
#include "story/GameManager.h"
#include "story/SceneMasterData.h"
#include "story/SimpleSceneMasterData.h"
#include "story/StoryMasterData.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

using engine::JsonPtr;

// The JsonPtr owns the parsed tree; the tests hand the manager list.get() and keep the tree alive
// through the call.
JsonPtr parse(const std::string& text) {
    return JsonPtr(Json::parse(text));
}

class MasterDataManagerTest : public WritableDirectoryTest {
protected:
    // The base class goes first because the databases are written into its writable directory. The
    // managers are created after that, and tear-down undoes the steps in reverse.
    void SetUp() override {
        WritableDirectoryTest::SetUp();
        fixture::writeMain();
        fixture::writeMessages();
        ASSERT_TRUE(GameManager::create());
        ASSERT_TRUE(MasterDataManager::create());
        m_master = MasterDataManager::getInstance();
        // Every writeTable() call ends with destroy(), so main.db has to be selected again before
        // a test loads or reads anything.
        KRSQLiteUtil::init("main.db", true);
    }
    void TearDown() override {
        MasterDataManager::destroy();
        GameManager::destroy();
        WritableDirectoryTest::TearDown();
    }
    // Call this before loading: it supplies the English rows and the flag that makes the manager
    // look for them. Writing en.db leaves no database selected, hence the init() at the end.
    void withEnglish() {
        fixture::writeEnglish();
        GameManager::getInstance()->setTransAvailable(true);
        KRSQLiteUtil::init("main.db", true);
    }
    // Turns a missing story into -1, which is no id in the fixture, so that a table of cases can
    // compare plain numbers.
    int storyIdFor(int episode, int chapter, int points) const {
        const StoryMasterData* story = m_master->getStoryData(episode, chapter, points);
        return story ? story->getStoryId() : -1;
    }
    // Looks for the file itself, because opening a missing SQLite database can create an empty
    // one.
    bool enDatabaseExists() const { return std::filesystem::exists(staticGetPath("en.db")); }

    MasterDataManager* m_master = nullptr;
};

TEST_F(MasterDataManagerTest, LoadsEveryListAndReturnsToMain) {
    m_master->loadMasterData();
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_EQ(m_master->getImagePath(1), "bg/room.png");
    // An unknown image id gives an empty path, whereas an unknown episode, story or character
    // gives a null pointer.
    EXPECT_EQ(m_master->getImagePath(42), "");
    EXPECT_EQ(m_master->getSoundPath(1), "bgm/theme.mp3");
    // The list follows the rows of "episodes", which are 1, 2, 3 and 9; episode 4 appears only in
    // "stories" and does not count.
    ASSERT_EQ(m_master->getEpisodeList().size(), 4u);
    EXPECT_EQ(m_master->getEpisodeData(2)->getStillList(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(m_master->getEpisodeData(9)->getStillList().empty());  // "not json"
    EXPECT_EQ(m_master->getEpisodeData(7), nullptr);
    EXPECT_EQ(m_master->getSimpleSceneList().size(), 2u);
    EXPECT_EQ(m_master->getSimpleSceneList()[1]->getPoint(), 5);
    EXPECT_EQ(m_master->getStory(212)->getLower(), 60);
    EXPECT_EQ(m_master->getStory(5), nullptr);
    ASSERT_NE(m_master->getCharacterMasterData(2), nullptr);
    EXPECT_EQ(m_master->getCharacterMasterData(2)->getNickname(), "Kai");
    EXPECT_EQ(m_master->getCharacterMasterData(2)->getEnNickname(), "");
    EXPECT_EQ(m_master->getCharacterMasterData(5), nullptr);
    EXPECT_FALSE(enDatabaseExists());  // no translation: en.db is never opened
}

TEST_F(MasterDataManagerTest, CharacterLookups) {
    m_master->loadMasterData();
    const CharacterPositionData* position = m_master->getCharacterPositionData(2, 3);
    ASSERT_NE(position, nullptr);
    EXPECT_FLOAT_EQ(position->x, 0.75f);  // the later duplicate, read from text
    EXPECT_FLOAT_EQ(position->getScale(), 1.5f);
    // Position 1 has no "scale-pt", so the scale falls back to 1.
    EXPECT_FLOAT_EQ(m_master->getCharacterPositionData(2, 1)->getScale(), 1.0f);
    EXPECT_EQ(m_master->getCharacterPositionData(2, 2), nullptr);
    EXPECT_EQ(m_master->getCharacterPositionData(7, 3), nullptr);

    // The arguments are character, style and expression, in that order. (2, 2, 1) matches both
    // kai_a and kai_b, while (2, 1, 2) below matches kai_c alone. Duplicates are settled the
    // opposite way from positions, where the later one wins.
    const CharacterImageData* image = m_master->getCharacterImageData(2, 2, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getImagePath(), "chara/kai_a.png");  // the first match
    EXPECT_EQ(m_master->getCharacterImageData(2, 1, 2)->getImagePath(), "chara/kai_c.png");
    EXPECT_EQ(m_master->getCharacterImageData(2, 1, 1), nullptr);
    EXPECT_EQ(m_master->getCharacterImageData(3, 1, 1), nullptr);  // "images" does not parse

    // A second load replaces the characters without losing any.
    m_master->loadCharacterMasterData();
    // Three images, not six: the reload must not append to what the first load left.
    EXPECT_EQ(m_master->getCharacterMasterData(2)->getImageList().size(), 3u);
}

TEST_F(MasterDataManagerTest, MessagesOfLanguageTwoOnly) {
    m_master->loadMasterData();
    EXPECT_EQ(fixture::currentDatabase(), "main");
    // Without a language the lookup uses language 2 and takes the first of its two entries, ids 2
    // and 5. A key it cannot find comes back unchanged, and that includes one that differs only in
    // case.
    EXPECT_EQ(m_master->i18n("MS_GREETING"), "Hello");
    EXPECT_EQ(m_master->i18n("MS_ONLY_FIRST"), "MS_ONLY_FIRST");
    EXPECT_EQ(m_master->i18n("MS_MISSING"), "MS_MISSING");
    EXPECT_EQ(m_master->i18n("ms_greeting"), "ms_greeting");
    EXPECT_EQ(m_master->i18n(""), "");
    // Six rows less the one with an empty key. Both languages and the repeated MS_GREETING stay in
    // the list.
    EXPECT_EQ(m_master->getI18nList().size(), 5u);  // the entry without a key is left out

    // Asked for a language: that language's first entry, else the language-2 text, else the key.
    struct Case {
        const char* key;
        int langId;
        const char* text;
    };
    // MS_GREETING in language 7 has no entry of its own and gets "Hello" from language 2. The
    // fallback does not work the other way: MS_ONLY_FIRST in language 2 gives the key, although
    // language 1 has a text.
    for (const Case& c : {Case{"MS_GREETING", 1, "konnichiwa"}, Case{"MS_GREETING", 2, "Hello"},
                          Case{"MS_ONLY_FIRST", 1, "ichi"}, Case{"MS_ONLY_FIRST", 2, "MS_ONLY_FIRST"},
                          Case{"MS_TICKET_GET_NOTIFICATION", 1, "Ticket!"}, Case{"MS_GREETING", 7, "Hello"},
                          Case{"MS_MISSING", 1, "MS_MISSING"}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.langId));
        EXPECT_EQ(m_master->i18n(c.key, c.langId), c.text);
    }
}

TEST_F(MasterDataManagerTest, MissingMessageDatabaseLeavesNoMessagesAndMainCurrent) {
    // Set-up has already written this file, so it is removed before the load to produce the
    // missing case.
    std::filesystem::remove(staticGetPath("i18n.db"));
    m_master->loadI18nData();
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_TRUE(m_master->getI18nList().empty());
    EXPECT_EQ(m_master->i18n("MS_GREETING"), "MS_GREETING");
}

TEST_F(MasterDataManagerTest, StoryVariantChoice) {
    m_master->loadStoryMasterData();
    struct Case {
        int chapter;
        int points;
        int expected;
    };
    // The variant with the highest bound not above the points is expected, and the lowest one if
    // no bound is reached. With bounds 0, 30 and 60, 45 points give 211, exactly 30 also give 211,
    // and -5 gives 210. In chapter 3 (10 and 20) 0 points still give 220. Equal bounds in chapter
    // 4 go to the first story, 230, and chapter 8 does not exist.
    for (Case c : {Case{2, 45, 211}, Case{2, -5, 210}, Case{2, 0, 210}, Case{2, 30, 211}, Case{2, 1000, 212},
                   Case{3, 0, 220}, Case{3, 15, 220}, Case{3, 25, 221}, Case{4, 0, 230}, Case{8, 0, -1}}) {
        EXPECT_EQ(storyIdFor(2, c.chapter, c.points), c.expected) << c.chapter << " at " << c.points;
    }
    // Upper means the variant with the highest bound and Lower the one with the smallest, whatever
    // the points are.
    EXPECT_EQ(m_master->getStoryDataUpper(2, 2)->getStoryId(), 212);
    EXPECT_EQ(m_master->getStoryDataLower(2, 2)->getStoryId(), 210);
    EXPECT_EQ(m_master->getStoryDataLower(2, 3)->getStoryId(), 220);  // every bound above 0
    EXPECT_EQ(m_master->getStoryDataUpper(2, 3)->getStoryId(), 221);
    EXPECT_EQ(m_master->getStoryDataUpper(2, 9), nullptr);
    // Both stories of chapter 4 have bound 0, so the name is the only way to reach 231. A name
    // that does not occur gives null and no substitute.
    EXPECT_EQ(m_master->getStoryDataByName(2, 4, "b")->getStoryId(), 231);
    EXPECT_EQ(m_master->getStoryDataByName(2, 4, "c"), nullptr);
    EXPECT_EQ(m_master->getStoryDataByName(3, 12, "happy")->getStoryId(), 313);
}

TEST_F(MasterDataManagerTest, LastStoryOfAnEpisode) {
    m_master->loadStoryMasterData();
    // Being the only chapter is not enough to count as last, and the same holds for story 100 in
    // episode 1.
    EXPECT_FALSE(m_master->isLastStory(m_master->getStory(900)));  // the only chapter of episode 9
    EXPECT_FALSE(m_master->isLastStory(m_master->getStory(100)));
    // The chapter decides, not the single story: 312 and 313 are both variants of chapter 12, so
    // both count as last, while 311 in chapter 11 does not.
    EXPECT_TRUE(m_master->isLastStory(m_master->getStory(312)));
    EXPECT_TRUE(m_master->isLastStory(m_master->getStory(313)));
    EXPECT_FALSE(m_master->isLastStory(m_master->getStory(311)));
    EXPECT_TRUE(m_master->isLastStory(m_master->getStory(230)));  // chapter 4 is episode 2's last
    EXPECT_FALSE(m_master->isLastStory(nullptr));
}

TEST_F(MasterDataManagerTest, PagesOfAStory) {
    m_master->loadMasterData();
    // Pages are loaded for one story at a time and attached to the story object, so the stories
    // have to be loaded first.
    m_master->loadSceneMasterData(201);
    EXPECT_EQ(fixture::currentDatabase(), "main");
    const StoryMasterData* story = m_master->getStory(201);
    ASSERT_EQ(story->getSceneList().size(), 3u);
    // This pointer is read only before the reload below, which replaces the pages. `story` is used
    // again afterwards, since reloading pages keeps the story object.
    const SceneMasterData* first = story->getSceneList()[0];
    EXPECT_EQ(first->getContext(), "Hello [namae]");
    EXPECT_EQ(first->getEn(), "");
    EXPECT_EQ(first->getBackgroundShaderId(), 2);
    ASSERT_EQ(first->getCharacterData().size(), 1u);
    EXPECT_EQ(first->getCharacterData()[0].positionId, 3);
    EXPECT_TRUE(story->getSceneList()[2]->getCharacterData().empty());  // "oops"

    m_master->loadSceneMasterData(201);  // a reload replaces the pages
    EXPECT_EQ(story->getSceneList().size(), 3u);
    m_master->loadSceneMasterData(999);  // rows without a story go nowhere
    // This id has neither pages nor a story; the call must still leave main.db selected.
    m_master->loadSceneMasterData(12345);
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_FALSE(enDatabaseExists());
}

TEST_F(MasterDataManagerTest, EnglishTextsOnlyWithATranslation) {
    withEnglish();
    m_master->loadMasterData();
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_EQ(m_master->getCharacterMasterData(2)->getEnNickname(), "Kai (en)");
    // Character 3 has no row in en.db, so the English nickname stays empty.
    EXPECT_EQ(m_master->getCharacterMasterData(3)->getEnNickname(), "");
    // An English row only adds to a character that main.db has; it does not create one.
    EXPECT_EQ(m_master->getCharacterMasterData(99), nullptr);

    m_master->loadSceneMasterData(201);
    EXPECT_EQ(fixture::currentDatabase(), "main");
    const auto& pages = m_master->getStory(201)->getSceneList();
    ASSERT_EQ(pages.size(), 3u);
    // Story 201 finds the English story 5201 through episode 2, chapter 1, and the texts are then
    // paired by page. Page 3 has no English partner and keeps "".
    EXPECT_EQ(pages[0]->getEn(), "Hello [namae] (en)");
    EXPECT_EQ(pages[1]->getEn(), "Second (en)");
    EXPECT_EQ(pages[2]->getEn(), "");

    // A chapter the English database lacks keeps its primary texts.
    m_master->loadSceneMasterData(210);
    EXPECT_EQ(fixture::currentDatabase(), "main");
}

TEST_F(MasterDataManagerTest, MissingShippedDatabasesAreNotCreated) {
    // The translation flag says "en.db" ships, but the file is not there (and neither is the
    // message database): reading them must leave nothing behind that a later start would take
    // for a real, empty database.
    GameManager::getInstance()->setTransAvailable(true);
    // Set-up wrote this file, whereas en.db was not written in this test, so only the message
    // database needs removing.
    std::filesystem::remove(staticGetPath("i18n.db"));
    m_master->loadMasterData();
    m_master->loadSceneMasterData(201);
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_FALSE(enDatabaseExists());
    EXPECT_FALSE(std::filesystem::exists(staticGetPath("i18n.db")));
    EXPECT_EQ(m_master->getCharacterMasterData(2)->getEnNickname(), "");
    // The missing English file costs only the English texts; all three primary pages are still
    // loaded.
    ASSERT_EQ(m_master->getStory(201)->getSceneList().size(), 3u);
    EXPECT_EQ(m_master->getStory(201)->getSceneList()[0]->getEn(), "");
}

// The variants of one chapter share its episode and chapter: each takes the English story that
// carries its own id, and a variant without one the first English story of the chapter.
TEST_F(MasterDataManagerTest, EachVariantTakesTheEnglishStoryOfItsOwnId) {
    withEnglish();
    // Gives only four of the columns that writeMain() uses for "scenes". That works because
    // writeTable() drops the old table and creates it again from the first row.
    auto page = [](const std::string& story, const std::string& text) {
        return KRSQLiteUtil::Row{
            {"story_id", story}, {"page_id", "1"}, {"scene_type_id", "1"}, {"context", text}};
    };
    fixture::writeTable("main.db", true, "scenes",
                        {page("210", "zero"), page("211", "thirty"), page("212", "sixty")});
    // Replaces the English story list, so 5201 is gone and chapter 2 has entries for 210 and 211
    // but none for 212.
    fixture::writeTable("en.db", true, "stories",
                        {fixture::story(210, 2, 2, 0), fixture::story(211, 2, 2, 30)});
    fixture::writeTable("en.db", true, "scenes",
                        {{{"story_id", "210"}, {"page_id", "1"}, {"context", "zero (en)"}},
                         {{"story_id", "211"}, {"page_id", "1"}, {"context", "thirty (en)"}}});
    KRSQLiteUtil::init("main.db", true);
    m_master->loadMasterData();
    // 211 is the telling case: taking simply the first English story of the chapter would give
    // "zero (en)". 212 has no English story of its own and does fall back to that first one, 210.
    for (const auto& [story, english] : std::vector<std::pair<int, std::string>>{
             {211, "thirty (en)"}, {210, "zero (en)"}, {212, "zero (en)"}}) {
        m_master->loadSceneMasterData(story);
        const auto& pages = m_master->getStory(story)->getSceneList();
        ASSERT_EQ(pages.size(), 1u) << story;
        EXPECT_EQ(pages[0]->getEn(), english) << story;
    }
    EXPECT_EQ(fixture::currentDatabase(), "main");
}

TEST_F(MasterDataManagerTest, ConstantsByKind) {
    // A string_flg of 0, "0" or none at all marks a number, which may itself be written as text,
    // and 1 or "1" marks a text. HIDDEN occurs once as each kind, so the two getters must find
    // different entries.
    JsonPtr list = parse(R"([{"key":"TICKET_EXCHANGE_POINT","value":"120","string_flg":0},
        {"key":"LAST_EPISODE_RUBY_NUM","value":30.7},
        {"key":"HIDDEN","value":"5","string_flg":1},
        {"key":"HIDDEN","value":7,"string_flg":"0"},
        {"key":"URL","value":"https://example.invalid","string_flg":"1"}])");
    m_master->responseConstantData(list.get());
    EXPECT_FLOAT_EQ(m_master->getFloatConstant("TICKET_EXCHANGE_POINT"), 120.0f);
    EXPECT_FLOAT_EQ(m_master->getFloatConstant("LAST_EPISODE_RUBY_NUM"), 30.7f);
    EXPECT_FLOAT_EQ(m_master->getFloatConstant("HIDDEN"), 7.0f);  // the text entry is skipped
    EXPECT_EQ(m_master->getStringConstant("HIDDEN"), "5");
    // The kinds do not mix: a text constant read as a number gives 0, and a number constant read
    // as text gives "".
    EXPECT_FLOAT_EQ(m_master->getFloatConstant("URL"), 0.0f);
    EXPECT_EQ(m_master->getStringConstant("URL"), "https://example.invalid");
    EXPECT_EQ(m_master->getStringConstant("TICKET_EXCHANGE_POINT"), "");
    // A null list drops the constants of the earlier response instead of keeping them.
    m_master->responseConstantData(nullptr);
    EXPECT_FLOAT_EQ(m_master->getFloatConstant("TICKET_EXCHANGE_POINT"), 0.0f);
}

TEST_F(MasterDataManagerTest, ProductsAndStoreDetails) {
    // The rows mix numbers and text for the same fields. The empty object is not dropped; it
    // becomes a product with an empty id.
    JsonPtr list = parse(R"([{"product_id":"ruby_120","asset_id":"1","asset_num":120},
        {"product_id":"ruby_500","asset_id":1,"asset_num":"500","product_type":1}, {}])");
    m_master->responseShopData(list.get());
    EXPECT_FALSE(m_master->isProductsReady());
    EXPECT_EQ(m_master->getProductIdList(), (std::vector<std::string>{"ruby_120", "ruby_500", ""}));
    // This row names no product_type, and 2 is the value it gets then.
    EXPECT_EQ(m_master->getProduct("ruby_120").productType, 2);

    const std::string detail120 =
        R"({"productId":"ruby_120","price_amount_micros":120000000,"price_currency_code":"JPY"})";
    // An entry that does not parse and one for an unlisted product are passed over without
    // stopping the rest. Prices arrive in millionths of the currency unit: 120000000 becomes 120,
    // and "4990000" becomes 4 because the fraction is cut off.
    m_master->applyProductDetails(
        {"not json", detail120,
         R"({"productId":"ruby_500","price_amount_micros":"4990000","price_currency_code":"USD"})",
         R"({"productId":"other","price_amount_micros":1})"},
        "1");
    EXPECT_TRUE(m_master->isProductsReady());
    MasterDataManager::Product product = m_master->getProduct("ruby_120");
    EXPECT_EQ(product.price, 120);
    EXPECT_EQ(product.currency, "JPY");
    // The detail is kept as the exact text received, not rebuilt from the parsed fields.
    EXPECT_EQ(product.storeDetail, detail120);
    EXPECT_EQ(product.assetCount, 120);
    EXPECT_EQ(m_master->getProduct("ruby_500").price, 4);
    EXPECT_EQ(m_master->getProduct("ruby_500").currency, "USD");

    // An unknown id still yields a product, with the asked id, JPY and price 0. Its type is 0,
    // unlike the 2 of a listed product without a type.
    MasterDataManager::Product missing = m_master->getProduct("nope");
    EXPECT_EQ(missing.productId, "nope");
    EXPECT_EQ(missing.currency, "JPY");
    EXPECT_EQ(missing.price, 0);
    EXPECT_EQ(missing.productType, 0);

    // A new product list keeps the ready flag; the Amazon platform takes no prices.
    m_master->responseShopData(list.get());
    EXPECT_TRUE(m_master->isProductsReady());
    m_master->applyProductDetails({detail120}, "3");
    // Two things have to hold for 0: the new list discarded the price of 120 set earlier, and the
    // detail given with platform "3" was not applied.
    EXPECT_EQ(m_master->getProduct("ruby_120").price, 0);
}

TEST_F(MasterDataManagerTest, PricesOutsideTheIntegerRangeAreRefused) {
    JsonPtr list = parse(R"([{"product_id":"ruby_120","asset_num":120}])");
    m_master->responseShopData(list.get());
    const std::string good =
        R"({"productId":"ruby_120","price_amount_micros":120000000,"price_currency_code":"JPY"})";
    // `micros` is pasted in as it stands, so a case can supply a bare JSON number or, with its own
    // quotes, a text.
    auto detail = [](const std::string& micros) {
        return R"({"productId":"ruby_120","price_amount_micros":)" + micros +
               R"(,"price_currency_code":"USD"})";
    };
    struct Case {
        std::string micros;
        int price;  // 120: refused, the earlier detail stands
    };
    // The first row is the largest accepted amount: 2147483647.999999 is cut to INT_MAX, while
    // 2147483648000000 would be one too many. -1e16 and 1e16 lie far outside on both sides. The
    // last three are quoted because JSON has no notation for nan or infinity, and 1e400 is beyond
    // the range of a double.
    const Case cases[] = {
        {"2147483647999999", INT_MAX},
        // Within the range but not above zero: no price a store sells at.
        {"-2147483648000000", 120},
        {"-1", 120},
        {"0", 120},
        {"2147483648000000", 120},
        {"1e16", 120},
        {"-1e16", 120},
        {"\"1e400\"", 120},
        {"\"nan\"", 120},
        {"\"-inf\"", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.micros);
        // Puts the product back to 120 JPY before every case; otherwise a refused detail would
        // leave whatever the previous case had set.
        m_master->applyProductDetails({good}, "1");
        // Capturing starts after the good detail, so the log holds only what the tested one
        // causes.
        engine::LogCapture log;
        m_master->applyProductDetails({detail(c.micros)}, "1");
        const MasterDataManager::Product product = m_master->getProduct("ruby_120");
        EXPECT_EQ(product.price, c.price);
        // A price of 120 doubles as the sign of a refusal, so no accepted case may use that price.
        const bool refused = c.price == 120;
        EXPECT_EQ(product.currency, refused ? "JPY" : "USD");
        EXPECT_EQ(product.storeDetail, refused ? good : detail(c.micros));
        // A refusal has to be logged with the product id, and an accepted price must not mention
        // it.
        EXPECT_EQ(log.contains("ruby_120"), refused);
        EXPECT_TRUE(m_master->isProductsReady());
    }
}

TEST_F(MasterDataManagerTest, ExchangeItems) {
    JsonPtr list =
        parse(R"([{"exchange_asset_id":9,"exchange_asset_num":"300","asset_num":1},{"asset_num":true}])");
    m_master->responseExchangeShopData(list.get());
    ASSERT_EQ(m_master->getExchangeProductList().size(), 2u);
    EXPECT_EQ(m_master->getExchangeProductList()[0].exchangeAssetId, 9);
    EXPECT_EQ(m_master->getExchangeProductList()[0].exchangeAssetCount, 300);
    EXPECT_EQ(m_master->getExchangeProductList()[1].assetCount, 1);
    EXPECT_EQ(m_master->getExchangeProductList()[1].exchangeAssetId, 0);
}

TEST_F(MasterDataManagerTest, MissingTablesLeaveEmptyListsAndMainCurrent) {
    // Set-up left main.db open, so it is closed before its file is removed. The new file gets only
    // the marker table, which currentDatabase() still needs.
    KRSQLiteUtil::destroy();
    std::filesystem::remove(staticGetPath("main.db"));
    fixture::writeTable("main.db", true, "marker", {{{"file", "main"}}});
    KRSQLiteUtil::init("main.db", true);
    m_master->loadMasterData();
    m_master->loadSceneMasterData(201);
    EXPECT_EQ(fixture::currentDatabase(), "main");
    EXPECT_TRUE(m_master->getStoryList().empty());
    EXPECT_TRUE(m_master->getEpisodeList().empty());
    EXPECT_EQ(m_master->getImagePath(1), "");
    EXPECT_EQ(m_master->i18n("MS_GREETING"), "Hello");  // i18n.db is still there
}

}  // namespace
