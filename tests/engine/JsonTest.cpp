/*
 * Checks the JSON tree: parsing text, reading values with conversions and defaults, building and
 * printing, and moving parts between trees. A parsed or created root belongs to the caller, who
 * mostly holds it in a JsonPtr; appended items belong to their tree, and detach hands one back to
 * the caller. The later tests cover bulk and parsed trees, where a detached part must stay whole
 * after the rest is deleted.
 */
#include "engine/storage/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using engine::Json;
using engine::JsonPtr;

JsonPtr parse(const std::string& text) {
    return JsonPtr(Json::parse(text));
}

TEST(Json, MemberLookupIgnoresCaseAndTakesTheFirstMatch) {
    auto root = parse(R"({"Story_ID": 12, "story_id": 99, "name": "x"})");
    ASSERT_TRUE(root);
    // The first member that matches in any case wins, so this gives 12 and not the exactly spelled
    // 99; getName still returns the spelling used in the text.
    EXPECT_EQ(root->getInt("story_id"), 12);
    EXPECT_EQ(root->getInt("STORY_ID"), 12);
    EXPECT_EQ(root->getMember("NAME")->getName(), "name");
    EXPECT_EQ(root->getMember("missing"), nullptr);
    EXPECT_FALSE(root->hasMember("nam"));
}

// The default of -5 is for missing members only. A member that is there but is neither a number
// nor a boolean reads as 0, even "42". Fractions are cut towards zero (-7.9 gives -7), and values
// out of range stop at the limits of int.
TEST(Json, IntegerAccessorByKind) {
    auto root = parse(R"({"n": 7.9, "neg": -7.9, "t": true, "f": false, "z": null, "s": "42", "a": [1],
                        "o": {}, "big": 1e20, "small": -1e20})");
    ASSERT_TRUE(root);
    struct Case {
        const char* name;
        int expected;
    };
    for (Case c : {Case{"n", 7}, Case{"neg", -7}, Case{"t", 1}, Case{"f", 0}, Case{"z", 0}, Case{"s", 0},
                   Case{"a", 0}, Case{"o", 0}, Case{"big", 2147483647}, Case{"small", -2147483647 - 1}}) {
        EXPECT_EQ(root->getInt(c.name, -5), c.expected) << c.name;
    }
    EXPECT_EQ(root->getInt("missing", -5), -5);
    EXPECT_DOUBLE_EQ(root->getDouble("n"), 7.9);
    EXPECT_FLOAT_EQ(root->getFloat("missing", 1.5f), 1.5f);
}

TEST(Json, StringAccessorGivesDefaultOnlyForMissingMembers) {
    auto root = parse(R"({"s": "caf\u00e9 \"q\" \\ /", "n": 2.5, "i": 3, "z": null, "e": ""})");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getString("s", "d"), "caf\xC3\xA9 \"q\" \\ /");
    EXPECT_EQ(root->getString("n", "d"), "2.5");
    EXPECT_EQ(root->getString("i", "d"), "3");
    // A null member counts as present, so it gives an empty text and not the default.
    EXPECT_EQ(root->getString("z", "d"), "");
    EXPECT_EQ(root->getString("e", "d"), "");
    EXPECT_EQ(root->getString("missing", "d"), "d");
}

TEST(Json, WalksChildrenInOrder) {
    auto root = parse(R"([{"a":1},{"a":2},{"a":3}])");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->isArray());
    EXPECT_EQ(root->getSize(), 3);
    int expected = 1;
    for (Json* row = root->getChild(); row; row = row->getNext()) {
        EXPECT_EQ(row->getInt("a"), expected++);
    }
    EXPECT_EQ(root->getItem(2)->getInt("a"), 3);
    EXPECT_EQ(root->getItem(3), nullptr);
    EXPECT_EQ(root->getItem(-1), nullptr);
}

TEST(Json, BadTextGivesNull) {
    // Text nested this deeply has to give null as well, not run the parser out of stack.
    std::string deep(5000, '[');
    // In "[1]\0[2]" the length 7 keeps the zero byte and what follows it; a parser that stopped at
    // the zero would see a valid [1].
    for (const std::string& text :
         {std::string(""), std::string("   "), std::string("{"), std::string("[1,]"),
          std::string("{\"a\" 1}"), std::string("[1] trailing"), std::string("\"unterminated"),
          std::string("\xff\xfe", 2), std::string("[1]\0[2]", 7), deep, std::string("nul"),
          std::string("{\"a\":\"\\u12\"}")}) {
        EXPECT_EQ(Json::parse(text), nullptr) << text.substr(0, 20);
    }
    EXPECT_TRUE(parse("  [1] \n"));
}

TEST(Json, BuildsAndPrintsCompactText) {
    JsonPtr root(Json::createObject());
    root->append("name", Json::createString("a\"b\\c/\n"));
    root->append("count", Json::createNumber(3));
    root->append("ratio", Json::createNumber(0.25));
    // append returns the item it added, so the list can be filled once it is in the tree.
    Json* list = root->append("list", Json::createArray());
    list->append(Json::createBool(true));
    list->append(Json::createNull());
    EXPECT_EQ(root->toString(), R"({"name":"a\"b\\c/\n","count":3,"ratio":0.25,"list":[true,null]})");

    auto back = parse(root->toString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getString("name"), "a\"b\\c/\n");

    Json* detached = root->detach(list);
    ASSERT_EQ(detached, list);
    delete detached;
    EXPECT_EQ(root->toString(), R"({"name":"a\"b\\c/\n","count":3,"ratio":0.25})");
    EXPECT_EQ(root->detach(list), nullptr);
}

}  // namespace

namespace {

// Bulk trees share block storage; what callers see must not differ from separate items.
TEST(Json, BulkTreeItemsOutliveTheirRootOnceDetached) {
    JsonPtr rows(Json::createBulkArray());
    const std::string* id = rows->internName("story_id");
    const std::string* text = rows->internName("context");
    // Asking for the same name again gives the same pointer, so a name can be fetched once and
    // used for all the rows.
    EXPECT_EQ(rows->internName("story_id"), id);
    for (int i = 0; i < 2000; ++i) {
        Json* row = rows->appendObject(nullptr);
        row->appendNumber(id, i);
        row->appendString(text, std::string(i % 300, 'x') + "end");
        row->appendNull(rows->internName("empty"));
        row->appendBool(nullptr, i % 2 == 0);
    }
    Json* last = rows->getItem(1999);
    last->append("extra", Json::createString("separate"));
    EXPECT_EQ(rows->getSize(), 2000);
    EXPECT_EQ(last->getInt("STORY_ID"), 1999);
    // Row 1999 holds 1999 % 300 = 199 times "x" plus "end", which is 202 characters.
    EXPECT_EQ(last->getMember("context")->getStringView().size(), 1999u % 300 + 3);
    EXPECT_EQ(last->getString("extra"), "separate");

    // The detached row keeps its texts and names after the rest of the tree is gone.
    JsonPtr kept(rows->detach(last));
    // The row still takes new members after it is detached, and these too must outlive the rest of
    // the tree.
    Json* nested = kept->appendObject(kept->internName("nested"));
    nested->appendString(kept->internName("k"), "v");
    rows.reset();
    EXPECT_EQ(kept->getInt("story_id"), 1999);
    EXPECT_EQ(kept->getMember("context")->getName(), "context");
    EXPECT_EQ(kept->toString().substr(0, 16), R"({"story_id":1999)");
    EXPECT_EQ(kept->getMember("nested")->getString("k"), "v");

    // Separate items take bulk builders too, and bulk items move into separate trees.
    JsonPtr separate(Json::createObject());
    Json* list = separate->appendArray(kept->internName("list"));
    list->appendString(nullptr, "a");
    // release gives the row to the new tree and leaves kept empty, so from here on the row is
    // reached through separate.
    separate->append("row", kept.release());
    EXPECT_EQ(separate->getMember("row")->getInt("story_id"), 1999);
    EXPECT_EQ(separate->toString().substr(0, 30), R"({"list":["a"],"row":{"story_id)");
}

TEST(Json, ParsedTreeSurvivesDetachingItsParts) {
    JsonPtr root(Json::parse(R"({"a":[1,"two",{"b":true}],"s":"text"})"));
    ASSERT_TRUE(root);
    // Parsed trees have to allow the same: the list keeps its values and names after its root is
    // gone.
    JsonPtr list(root->detach(root->getMember("a")));
    root.reset();
    EXPECT_EQ(list->toString(), R"([1,"two",{"b":true}])");
    EXPECT_EQ(list->getItem(2)->getMember("B")->getName(), "b");
    JsonPtr scalar(Json::parse(" \"only\" "));
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->getStringView(), "only");
}

}  // namespace
