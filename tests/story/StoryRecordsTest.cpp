/*
 * Checks how master data records are filled from JSON rows whose columns may hold numbers, quoted
 * numbers or something else entirely. The first tests pin the conversion rules of the shared
 * integer and float readers; the later ones build records through each class's create and read the
 * fields back through getters. Two cases go further: a story takes over the pages added to it, and
 * a purchased choice is written to JSON and read again. Nothing is shared between tests, as each
 * one parses its own rows.
 */
#include "data/TutorialManager.h"
#include "story/EpisodeMasterData.h"
#include "story/PurchasedChoice.h"
#include "story/SceneMasterData.h"
#include "story/SimpleSceneMasterData.h"
#include "story/StoryMasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::JsonPtr;

// Uses EXPECT because gtest's ASSERT macros return without a value and so need a void function.
// Bad text is therefore reported, and the caller carries on with a null pointer.
JsonPtr parse(const std::string& text) {
    JsonPtr json(Json::parse(text));
    EXPECT_TRUE(json) << text;
    return json;
}

TEST(MasterDataBase, IntegerAndFloatReaders) {
    JsonPtr row = parse(R"({"n":12,"f":2.75,"s":"12","neg":"-3","abc":"abc","lead":"7up","t":true,"nul":null,
        "list":[1],"obj":{},"huge":"99999999999","fs":"1.5","ft":true})");
    struct Case {
        const char* key;
        int expected;
    };
    // The fallback -9 comes back only for an absent key; a column that is present but unusable,
    // such as null, a list or "abc", reads as 0. Fractions are cut (2.75 gives 2), leading digits
    // count ("7up" gives 7) and text beyond the int range stops at its limit. "N" finds "n", so a
    // key matches regardless of case.
    for (Case c : {Case{"n", 12}, Case{"f", 2}, Case{"s", 12}, Case{"neg", -3}, Case{"abc", 0},
                   Case{"lead", 7}, Case{"t", 1}, Case{"nul", 0}, Case{"list", 0}, Case{"obj", 0},
                   Case{"huge", 2147483647}, Case{"missing", -9}, Case{"N", 12}}) {
        EXPECT_EQ(MasterDataBase::json_get_int(row.get(), c.key, -9), c.expected) << c.key;
    }
    EXPECT_FLOAT_EQ(MasterDataBase::json_get_float(row.get(), "f", 0), 2.75f);
    EXPECT_FLOAT_EQ(MasterDataBase::json_get_float(row.get(), "fs", 0), 1.5f);
    // Text without a number gives 0, not the fallback 4, just as with integers.
    EXPECT_FLOAT_EQ(MasterDataBase::json_get_float(row.get(), "abc", 4), 0.0f);
    // Differs from the integer reader, where true reads as 1.
    EXPECT_FLOAT_EQ(MasterDataBase::json_get_float(row.get(), "ft", 4), 0.0f);
    EXPECT_FLOAT_EQ(MasterDataBase::json_get_float(row.get(), "missing", 4), 4.0f);
    // A null row counts as a row without the key, so the fallback is returned.
    EXPECT_EQ(MasterDataBase::json_get_int(nullptr, "n", 5), 5);
}

// Plain digits take a short path; every other text reads as strtoll would read it.
TEST(MasterDataBase, IntegerTextAtTheEdgesOfPlainDigits) {
    JsonPtr row = parse(R"({"nine":"123456789","ten":"1234567890","over":"2147483648","under":"-2147483649",
        "space":" 42","plus":"+5","minus":"-","empty":"","zeros":"0012","tail":"-7.9x","neg0":"-0"})");
    struct Case {
        const char* key;
        int expected;
    };
    // Nine digits always fit an int, while ten may not: 1234567890 does, 2147483648 is one too
    // many and becomes 2147483647. The lowest int is spelled as a subtraction because the literal
    // 2147483648 does not fit an int. "-7.9x" stops at the point and gives -7; a lone "-" or empty
    // text gives 0, not -9.
    for (Case c : {Case{"nine", 123456789}, Case{"ten", 1234567890}, Case{"over", 2147483647},
                   Case{"under", -2147483647 - 1}, Case{"space", 42}, Case{"plus", 5}, Case{"minus", 0},
                   Case{"empty", 0}, Case{"zeros", 12}, Case{"tail", -7}, Case{"neg0", 0}}) {
        EXPECT_EQ(MasterDataBase::json_get_int(row.get(), c.key, -9), c.expected) << c.key;
    }
}

TEST(SceneMasterData, DefaultsAndNumericText) {
    std::unique_ptr<SceneMasterData> empty(SceneMasterData::create(nullptr));
    std::unique_ptr<SceneMasterData> blank(SceneMasterData::create(parse("{}").get()));
    for (const SceneMasterData* page : {empty.get(), blank.get()}) {
        // The background shader is the one field checked here whose default is not zero or empty.
        // A null row and an empty object must agree on it.
        EXPECT_EQ(page->getBackgroundShaderId(), 1);
        EXPECT_EQ(page->getPageId(), 0);
        EXPECT_EQ(page->getSceneTypeId(), 0);
        EXPECT_EQ(page->getContext(), "");
        EXPECT_FLOAT_EQ(page->getDuration(), 0.0f);
        EXPECT_TRUE(page->getCharacterData().empty());
    }

    // The character list is JSON text inside a JSON string, hence the escaped quotes. The raw
    // literal's line breaks fall inside that string too, so this row relies on the parser
    // accepting them there.
    std::unique_ptr<SceneMasterData> page(SceneMasterData::create(
        parse(R"({"page_id":"12","story_id":"abc","scene_type_id":3,"ruby":"30","billing_id":"premium_1",
        "speaker_id":"2","context":"Hi","background_id":5,"background_shader_id":"0","bgm_id":"4","se_id":1,
        "point":"-10","transition_id":"3","original_background_id":2,"effect_id":"2","duration":"1.5",
        "ticket_num":1,"character_list":"[{\"character_id\":\"2\",\"expression_id\":3,\"shader_id\":2,
        \"character_style_id\":1,\"position_id\":4,\"animation_id\":1,\"duration\":\"0.5\"},{}]"})")
            .get()));
    EXPECT_EQ(page->getPageId(), 12);
    EXPECT_EQ(page->getStoryId(), 0);
    EXPECT_EQ(page->getRuby(), 30);
    EXPECT_EQ(page->getBillingId(), "premium_1");
    // An explicit "0" is kept; the default of 1 applies only when the column is absent.
    EXPECT_EQ(page->getBackgroundShaderId(), 0);
    EXPECT_EQ(page->getPoint(), -10);
    EXPECT_EQ(page->getEffectId(), 2);
    EXPECT_FLOAT_EQ(page->getDuration(), 1.5f);
    std::vector<SceneMasterData::CharacterStatus> characters = page->getCharacterData();
    // Asserted, not just expected, since the lines below index both entries. The empty object
    // still counts as a character, with its id at 0.
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(characters[0].characterId, 2);
    EXPECT_EQ(characters[0].expressionId, 3);
    EXPECT_EQ(characters[0].shaderId, 2);
    EXPECT_EQ(characters[0].characterStyleId, 1);
    EXPECT_EQ(characters[0].positionId, 4);
    EXPECT_EQ(characters[0].animationId, 1);
    EXPECT_FLOAT_EQ(characters[0].duration, 0.5f);
    EXPECT_EQ(characters[1].characterId, 0);
    page->setEn("Hello");
    EXPECT_EQ(page->getEn(), "Hello");
}

TEST(SceneMasterData, ColumnsOfTheWrongKind) {
    std::unique_ptr<SceneMasterData> page(SceneMasterData::create(
        parse(R"({"context":123,"billing_id":null,"page_id":[1],"character_list":"{\"a\":1}"})").get()));
    // A bare number in a text column is kept as its digits, while null becomes empty text.
    EXPECT_EQ(page->getContext(), "123");
    EXPECT_EQ(page->getBillingId(), "");
    EXPECT_EQ(page->getPageId(), 0);
    EXPECT_TRUE(page->getCharacterData().empty());
    // Broken, cut-off and empty texts, and valid JSON that is not a list, must each leave the
    // record without characters.
    for (const char* list : {"not json", "[1,2", "", "null", "7"}) {
        Json* row = Json::createObject();
        row->append("character_list", Json::createString(list));
        // Holds the hand-built row until the end of the pass, so create can read it through the
        // raw pointer.
        JsonPtr owner(row);
        std::unique_ptr<SceneMasterData> bad(SceneMasterData::create(row));
        EXPECT_TRUE(bad->getCharacterData().empty()) << list;
    }
    // A server answer may carry the list itself rather than its text.
    std::unique_ptr<SceneMasterData> direct(
        SceneMasterData::create(parse(R"({"character_list":[{"character_id":4}]})").get()));
    ASSERT_EQ(direct->getCharacterData().size(), 1u);
    EXPECT_EQ(direct->getCharacterData()[0].characterId, 4);
}

TEST(StoryMasterData, ColumnsPagesAndDataMap) {
    std::unique_ptr<StoryMasterData> story(StoryMasterData::create(
        parse(R"({"story_id":"21","episode_id":2,"chapter_id":"12","lower":"-5","name":"happy"})").get()));
    EXPECT_EQ(story->getStoryId(), 21);
    EXPECT_EQ(story->getChapterId(), 12);
    EXPECT_EQ(story->getLower(), -5);
    // The order is the class's own, not the row's: the row puts episode_id second, the list puts
    // lower there.
    EXPECT_EQ(story->getTitleList(),
              (std::vector<std::string>{"story_id", "lower", "episode_id", "name", "chapter_id"}));
    // Numbers come back as text, whether the row had them quoted ("21") or bare (2).
    std::map<std::string, std::string> expected{
        {"story_id", "21"}, {"lower", "-5"}, {"episode_id", "2"}, {"name", "happy"}, {"chapter_id", "12"}};
    EXPECT_EQ(story->getDataMap(), expected);

    // The story takes ownership of the raw pointer, so the page must not be deleted here.
    story->addSceneData(SceneMasterData::create(parse(R"({"page_id":1})").get()));
    story->addSceneData(SceneMasterData::create(parse(R"({"page_id":2})").get()));
    ASSERT_EQ(story->getSceneList().size(), 2u);
    EXPECT_EQ(story->getSceneList()[1]->getPageId(), 2);
    story->clearSceneList();
    EXPECT_TRUE(story->getSceneList().empty());
    story->addSceneData(SceneMasterData::create(nullptr));  // deleted with the story

    std::unique_ptr<StoryMasterData> empty(StoryMasterData::create(nullptr));
    // The at call throws for an absent key, so this also shows that a story made from no row still
    // lists the column.
    EXPECT_EQ(empty->getDataMap().at("name"), "");
    // Resets the record without freeing it: the unique_ptr still owns the object, which is why it
    // can be read below. The page added above must be gone from the list.
    story->destroy();
    EXPECT_EQ(story->getStoryId(), 0);
    EXPECT_TRUE(story->getSceneList().empty());
}

TEST(EpisodeMasterData, StillList) {
    std::unique_ptr<EpisodeMasterData> episode(EpisodeMasterData::create(
        parse(R"({"episode_id":"3","character_id":4,"name":"Route","still_list":"[7,\"8\",9]"})").get()));
    EXPECT_EQ(episode->getEpisodeId(), 3);
    EXPECT_EQ(episode->getCharacterId(), 4);
    // List entries are read more strictly than columns: the quoted "8" becomes 0 instead of 8, yet
    // keeps its place.
    EXPECT_EQ(episode->getStillList(), (std::vector<int>{7, 0, 9}));
    std::unique_ptr<EpisodeMasterData> broken(
        EpisodeMasterData::create(parse(R"({"still_list":"[7,"})").get()));
    // Text that breaks off yields no stills at all, not the 7 read before the break. The record
    // stays usable, as the next call shows.
    EXPECT_TRUE(broken->getStillList().empty());
    broken->addStill(5);
    EXPECT_EQ(broken->getStillList(), (std::vector<int>{5}));
}

TEST(SimpleSceneMasterData, Fields) {
    std::unique_ptr<SimpleSceneMasterData> record(
        SimpleSceneMasterData::create(parse(R"({"story_id":"4","page_id":5,"point":"6"})").get()));
    EXPECT_EQ(record->getStoryId(), 4);
    EXPECT_EQ(record->getPageId(), 5);
    EXPECT_EQ(record->getPoint(), 6);
}

TEST(PurchasedChoice, WritesTheChapterQuotedAndTheEpisodeBare) {
    std::unique_ptr<PurchasedChoice> choice(PurchasedChoice::create(
        parse(R"({"billing_id":"premium_1","chapter_id":3,"episode_id":"7"})").get()));
    // Compares the exact text, so key order and spacing matter. The quoting is fixed by the writer
    // and not carried over: chapter 3 came in bare and leaves quoted, episode "7" the other way
    // round.
    EXPECT_EQ(choice->toJson(), R"({"billing_id":"premium_1","chapter_id":"3","episode_id":7})");
    std::unique_ptr<PurchasedChoice> back(PurchasedChoice::create(parse(choice->toJson()).get()));
    EXPECT_EQ(back->getChapterId(), 3);
    EXPECT_EQ(back->getEpisodeId(), 7);
    EXPECT_EQ(back->getBillingId(), "premium_1");

    // An id holding a quotation mark still gives one object.
    choice->setBillingId("a\"b");
    // The mark has to be escaped on writing; otherwise the id would end after the a and the text
    // would no longer parse.
    std::unique_ptr<PurchasedChoice> quoted(PurchasedChoice::create(parse(choice->toJson()).get()));
    EXPECT_EQ(quoted->getBillingId(), "a\"b");
    EXPECT_EQ(quoted->getEpisodeId(), 7);
}

}  // namespace
