// Request lists no game sends: each gets a clear failure answer (status 2 with a message, or an
// HTTP refusal for a body beyond the size cap), the server keeps answering, and nothing of the
// account changes.
#include "ApiFixture.h"
#include "server/api/RequestList.h"

#include <gtest/gtest.h>

#include <cstdio>

using kestro_test::ApiAnswer;
using kestro_test::ApiTest;
using kestro_test::GameClient;

namespace {

// Writes codes counted up from zero and padded to six digits: manyItems(2) gives
// {"000000":1,"000001":1}. No code repeats for the counts used here, so a list is never refused
// for a duplicate.
std::string manyItems(int count) {
    std::string list = "{";
    for (int i = 0; i < count; ++i) {
        char code[16];
        std::snprintf(code, sizeof(code), "%06d", i);
        list += std::string(i ? "," : "") + "\"" + code + "\":1";
    }
    return list + "}";
}

// Wraps the number in that many arrays: nested(2) gives {"030001":[[1]]}. The brackets balance, so
// only the depth is wrong and not the syntax.
std::string nested(int depth) {
    return "{\"030001\":" + std::string(depth, '[') + "1" + std::string(depth, ']') + "}";
}

// The argument goes in as it stands and must be a complete JSON value, with its own quotation
// marks if it is a string. That lets a case pass 42 as a number, or raw bytes that a JSON writer
// would escape.
std::string nameUpdate(const std::string& firstNameJson) {
    return "{\"030002\":{\"first_name\":" + firstNameJson +
           ",\"last_name\":\"Mori\",\"tutorial_flg\":\"1\"}}";
}

}  // namespace

TEST_F(ApiTest, ListsNoGameSendsAreRefusedAndStoreNothing) {
    // Gives the device an account with a known name first, so that a refused list which still
    // changed something would show.
    ok(R"({"030002":{"first_name":"Aoi","last_name":"Mori","tutorial_flg":"3"}})");
    // The account's full text is kept and compared as a whole at the end, so a change in any field
    // it shows is noticed. Looking for "Aoi" first makes sure that this is the account and not an
    // error page, which would also stay the same.
    const std::string before = kestro_test::httpGet(server().url("/control/account?id=device-0001")).body;
    ASSERT_NE(before.find("Aoi"), std::string::npos);
    struct Case {
        const char* what;
        std::string list;
    };
    // Several cases put a bad item after good ones, because a list must be refused as a whole. The
    // huge ticket count 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and pass as an
    // ordinary request. The names of 21 characters stand just above the limit of 20 that the next
    // test uses in full.
    const std::vector<Case> cases = {
        {"an unknown code", R"({"999999":1})"},
        {"an unknown code after known ones", R"({"010001":1,"030001":1,"123456":1})"},
        {"a name that is not a code", R"({"abc":1})"},
        {"a seven-digit code", R"({"0300011":1})"},
        {"a code given twice", R"({"010001":1,"010001":1})"},
        {"an array", "[]"},
        {"a string", "\"030001\""},
        {"a number", "1"},
        {"an empty list", "{}"},
        {"empty text", ""},
        {"cut short", R"({"030001":)"},
        {"trailing text", R"({"030001":1} x)"},
        {"parameters that are not JSON", R"({"030011":{episode_id:2}})"},
        {"parameters of the wrong kind", R"({"030011":"2,1,0"})"},
        {"a number as text of words", R"({"030011":{"episode_id":"two","chapter_id":1,"point":0}})"},
        {"a missing member", R"({"030011":{"episode_id":2}})"},
        {"a member of the wrong kind", R"({"030006":{"story_id":[201]}})"},
        {"a true as an id", R"({"030009":{"asset_id":true,"asset_num":1}})"},
        {"a fraction", R"({"030009":{"asset_id":1.5,"asset_num":1}})"},
        {"negative points", R"({"060002":{"point":"-5"}})"},
        {"negative exchange", R"({"030009":{"asset_id":"1","asset_num":"-1"}})"},
        {"negative price",
         R"({"070001":{"episode_id":2,"chapter_id":3,"billing_id":"e2c3.premium","ruby":-5}})"},
        {"negative episode", R"({"030011":{"episode_id":-2,"chapter_id":1,"point":0}})"},
        {"huge points as text", R"({"060002":{"point":"99999999999999999999"}})"},
        {"huge points as a number", R"({"060002":{"point":1e30}})"},
        {"points in exponent form", R"({"060002":{"point":"1e3"}})"},
        {"claim id empty", R"({"060002":{"point":"5","claim_id":""}})"},
        {"claim id a number", R"({"060002":{"point":"5","claim_id":12}})"},
        {"claim id with a quote", R"({"060002":{"point":"5","claim_id":"a\"b"}})"},
        {"claim id too long", R"({"060002":{"point":"5","claim_id":")" + std::string(65, 'a') + R"("}})"},
        {"a huge story id", R"({"030006":{"story_id":1e300}})"},
        {"a point beyond the variants", R"({"030011":{"episode_id":2,"chapter_id":1,"point":5000}})"},
        {"a huge ticket count", R"({"030009":{"asset_id":"1","asset_num":"4294967297"}})"},
        {"too many items", manyItems(60)},
        {"deep nesting", nested(200)},
        {"a line break in a name", nameUpdate(R"("Ao\ni")")},
        {"a NUL in a name", nameUpdate(R"("Ao\u0000i")")},
        {"a control character in a name", nameUpdate(R"("Ao\u001fi")")},
        {"a raw control byte in a name", nameUpdate("\"Ao\x01i\"")},
        {"a name that is not UTF-8", nameUpdate("\"Ao\xff\xfei\"")},
        {"a name of 21 characters", nameUpdate("\"" + std::string(21, 'a') + "\"")},
        {"a name of 2000 characters", nameUpdate("\"" + std::string(2000, 'a') + "\"")},
        {"a name that is a number", nameUpdate("42")},
        {"a tutorial flag that is no number",
         R"({"030002":{"first_name":"A","last_name":"B","tutorial_flg":"x"}})"},
        {"a receipt list that is no list",
         R"({"040007":{"packageName":"org.kestro.novel","receiptList":{}}})"},
        {"a receipt list too long", "{\"040009\":{\"receiptList\":[" +
                                        [] {
                                            // The lambda is called on the spot to build 101
                                            // well-formed entries, with a comma before each but
                                            // the first, so the length is what is wrong with the
                                            // list.
                                            std::string entries;
                                            for (int i = 0; i < 101; ++i) {
                                                entries +=
                                                    std::string(i ? "," : "") +
                                                    "{\"user_id\":\"u\",\"sku\":\"s\",\"receipt\":\"r\"}";
                                            }
                                            return entries;
                                        }() +
                                        "]}}"},
    };
    // All cases go through one client and one account, in sequence, so each also shows that the
    // server survived the one before.
    for (const Case& c : cases) {
        ApiAnswer answer = client().send(c.list);
        EXPECT_EQ(answer.code, 200) << c.what;
        EXPECT_EQ(answer.status(), 2) << c.what << ": " << answer.body;
        EXPECT_FALSE(answer.text("message").empty()) << c.what;
        // No status item may come back even where the list asks for 030001 properly beside the bad
        // code: good items of a refused list are not answered.
        EXPECT_EQ(answer.item("030001"), nullptr) << c.what;
    }
    // Bodies beyond the size cap are refused before any reading: 10,000 items, a 10 MB name.
    for (const std::string& huge :
         {manyItems(10000), nameUpdate("\"" + std::string(10 * 1024 * 1024, 'a') + "\"")}) {
        // Either refusal counts, 413 from the size cap or status 2 from the list reader. The item
        // list is 110,001 characters long before encoding, the name over 10 million. Only the
        // start of the body is printed on failure.
        ApiAnswer answer = client().send(huge);
        EXPECT_TRUE(answer.code == 413 || answer.status() == 2)
            << answer.code << " " << answer.body.substr(0, 200);
    }
    EXPECT_EQ(kestro_test::httpGet(server().url("/control/account?id=device-0001")).body, before);
    EXPECT_EQ(stateCount("accounts"), 1);

    // A device whose first lists are all refused has no account.
    GameClient fresh(server(), "device-0002");
    // Authenticating does not create an account by itself: after it and two refused lists the
    // count is still 1, the account of the first device.
    ASSERT_TRUE(fresh.authenticate());
    EXPECT_EQ(fresh.send(R"({"010001":1,"999999":1})").status(), 2);
    EXPECT_EQ(fresh.send(nameUpdate(R"("a\nb")")).status(), 2);
    EXPECT_EQ(stateCount("accounts"), 1);
    // And the server still answers as before.
    EXPECT_EQ(ok(GameClient::loginList()).number("010001", "loginBonus"), 5);
}

TEST_F(ApiTest, NamesKeepEveryCharacterTheyMayHold) {
    // Quotation marks, backslashes and letters beyond ASCII pass unchanged, at up to 20 characters.
    const std::string name = "\xe6\xa1\x9c\"\\ \xf0\x9f\x8c\xb8" + std::string(15, 'x');
    // The name holds 20 characters in 25 bytes: five written out, one of them three bytes long and
    // one four, and then 15 letters. It passes only if the limit counts characters and not bytes.
    // createString and toString add the quotation marks and escapes that nameUpdate expects from
    // its caller.
    engine::JsonPtr quoted(engine::Json::createString(name));
    ApiAnswer answer = ok(nameUpdate(quoted->toString()));
    ASSERT_NE(answer.item("030002"), nullptr);
    EXPECT_EQ(answer.item("030002")->getString("first_name"), name);
    EXPECT_EQ(answer.item("030002")->getString("tutorial_flg"), "1");
    // The second request reads the name back through another code, which shows that it was stored
    // and not only echoed. The flag is text in the first answer and a number in this one.
    ApiAnswer status = ok(R"({"030001":1})");
    EXPECT_EQ(status.item("030001")->getString("first_name"), name);
    EXPECT_EQ(status.item("030001")->getInt("tutorial_flg"), 1);
}

// The list reader on its own: it keeps each item's text exactly, and refuses lists no game
// sends, however long or deep, without reading them whole.
TEST(RequestList, KeepsItemTextsAndRefusesOversizedLists) {
    std::vector<server::RequestItem> items;
    std::string problem;
    // The uneven spaces and the escaped slash are there on purpose: parsing and writing the JSON
    // again would change them, so the comparisons below hold only if the item's text is cut out of
    // the list byte for byte.
    const std::string list =
        "{ \"040005\" : {\"receipt\": {\"b\":1,  \"a\":\"\\/\"},\"signature\":\"s\"},\"030001\":1}";
    ASSERT_TRUE(server::parseRequestList(list, 40, items, problem)) << problem;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].code, "040005");
    EXPECT_EQ(items[0].text, R"({"receipt": {"b":1,  "a":"\/"},"signature":"s"})");
    // The values are views into items[0].text and not copies, so they may be used only while that
    // string is alive and unchanged. The later calls are handed the same items, and members is not
    // read after them.
    std::vector<std::pair<std::string, std::string_view>> members;
    ASSERT_TRUE(server::splitObject(items[0].text, 8, 8, members));
    EXPECT_EQ(members[0].second, R"({"b":1,  "a":"\/"})");

    const std::string huge = manyItems(10000);
    EXPECT_FALSE(server::parseRequestList(huge, 40, items, problem));
    EXPECT_FALSE(problem.empty());
    // A reader that called itself once per bracket without a limit could run out of stack at
    // 100,000 levels; this one has to stop early and return false.
    EXPECT_FALSE(server::parseRequestList(nested(100000), 40, items, problem));
    // Each text is a small step away from a valid list, such as a comma too many, a name without a
    // value, an escape cut off at the end, a shortened literal or one closing brace too many.
    for (const char* bad : {"{\"030001\":1,}", "{,}", "{\"030001\"}", "{\"030001\":\"\\", "{\"030001\":[1,]}",
                            "{\"030001\":tru}", "\xff", "{\"030001\":1}}"}) {
        EXPECT_FALSE(server::parseRequestList(bad, 40, items, problem)) << bad;
    }
}
