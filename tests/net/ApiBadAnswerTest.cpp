// Answers the client cannot use: response lists missing items, items of the wrong kind, numbers
// out of range, a response list that is no object, codes twice, broken statuses. The server's
// fault endpoint sends each as an HTTP 200 answer to a login list. Each is a clear failure (the
// network message for a list that cannot be used, silence for a body that is not an answer at
// all), the failure callback runs, and nothing is stored.
#include "ApiFixture.h"

#include "engine/base/Log.h"

using kestro_test::ApiTest;
using kestro_test::Heard;

namespace {

// A complete, plausible answer to the login list.
const std::string kGoodList =
    R"({"010001":{"loginBonus":0},)"
    R"("030001":{"ruby_num":40,"tapjoy_point":3,"ticket_num":1,"ending_ticket_num":0,"video_available_flg":1,)"
    R"("timestamp":1800000000,"first_name":"Mio","last_name":"Kagami","tutorial_flg":1},)"
    R"("030005":{"episode_list":[{"episode_id":2}]},)"
    R"("030007":[{"story_id":101,"page_id":1,"choiced_page_id":0,"asset_id":0,"asset_num":0,"clear_flg":1}],)"
    R"("040003":[{"product_id":"ruby_100","asset_id":9,"asset_num":100,"product_type":2}],)"
    R"("010003":[{"key":"TICKET_EXCHANGE_POINT","value":"100","string_flg":0}],)"
    R"("070002":[{"episode_id":2,"chapter_id":3,"billing_id":"premium-7"}],)"
    R"("030015":[{"exchange_asset_id":1,"exchange_asset_num":1,"asset_num":100}]})";

// The list is pasted in as raw text, not parsed or quoted, so a case can put anything in its
// place: answer("null") gives {"status":0,"responseList":null}.
std::string answer(const std::string& list) {
    return R"({"status":0,"responseList":)" + list + "}";
}

// The good list with one piece replaced.
std::string replaced(const std::string& piece, const std::string& with) {
    // Works on a copy, so each case starts from the unbroken list and carries one change only.
    // Only the first match of the piece is replaced.
    std::string list = kGoodList;
    const size_t at = list.find(piece);
    // A piece that no longer occurs in kGoodList would leave the list unbroken, and the case would
    // then test nothing; the failure prints the piece that was not found.
    EXPECT_NE(at, std::string::npos) << piece;
    // replace() throws for a position of npos, so a miss returns the list unchanged and the test
    // goes on to report it.
    return at == std::string::npos ? list : list.replace(at, piece.size(), with);
}

// The body travels as a JSON string inside the fault's own JSON, so its quotation marks have to be
// escaped.
std::string fault(const std::string& body) {
    return R"({"fault":"http","code":200,"body":")" + escapeJsonString(body) + "\"}";
}

}  // namespace

TEST_F(ApiTest, AnAnswerThatCannotBeUsedFailsAndStoresNothing) {
    writeMessages();
    authenticate();
    struct Case {
        const char* what;
        // The whole HTTP body, not just the list, so a case can also break the status or the JSON
        // around it.
        std::string body;
        bool networkMessage;  // shown "MS_API_DEFAULT_ERROR"; otherwise silent
    };
    // 3000 opening brackets that are never closed, sent as the body without answer() around them.
    const std::string deep(3000, '[');
    // The flag follows how far the answer can be read. With a numeric status of 0 and a list that
    // is missing or unusable, the player gets the message; with a body that does not parse, is not
    // an object, or has a missing, textual or unknown status, nothing is shown.
    const Case cases[] = {
        {"an item missing", answer(replaced(R"("030007":[)", R"("030008":[)")), true},
        {"the status item missing", answer(replaced(R"("030001":)", R"("039999":)")), true},
        {"the status as a list",
         answer(replaced(R"("030001":{"ruby_num":40)", R"("030001":[],"x":{"ruby_num":40)")), true},
        {"page records as an object",
         answer(replaced(
             R"("030007":[{"story_id":101,"page_id":1,"choiced_page_id":0,"asset_id":0,"asset_num":0,"clear_flg":1}])",
             R"("030007":{"story_id":101})")),
         true},
        {"a page record that is text", answer(replaced(R"("030007":[{)", R"("030007":["x",{)")), true},
        {"an episode list that is text", answer(replaced(R"([{"episode_id":2}])", R"("2")")), true},
        {"rubies of 1e300", answer(replaced(R"("ruby_num":40)", R"("ruby_num":1e300)")), true},
        {"rubies beyond the int range as text",
         answer(replaced(R"("ruby_num":40)", R"("ruby_num":"99999999999")")), true},
        {"rubies as text with letters", answer(replaced(R"("ruby_num":40)", R"("ruby_num":"40abc")")), true},
        {"rubies as true", answer(replaced(R"("ruby_num":40)", R"("ruby_num":true)")), true},
        {"a negative ticket count", answer(replaced(R"("ticket_num":1)", R"("ticket_num":-1)")), true},
        {"a timestamp with a fraction",
         answer(replaced(R"("timestamp":1800000000)", R"("timestamp":1800000000.5)")), true},
        {"a name that is an object", answer(replaced(R"("first_name":"Mio")", R"("first_name":{"a":1})")),
         true},
        {"a product id that is a number",
         answer(replaced(R"("product_id":"ruby_100")", R"("product_id":100)")), true},
        {"a page id of 2^40", answer(replaced(R"("page_id":1,)", R"("page_id":1099511627776,)")), true},
        {"a code twice", answer(replaced(R"("030005":)", R"("030001":{"ruby_num":99999},"030005":)")), true},
        {"a response list that is a list", answer("[" + kGoodList + "]"), true},
        {"a response list that is text", answer("\"list\""), true},
        {"a response list that is a number", answer("5"), true},
        {"a response list that is null", answer("null"), true},
        {"no response list", R"({"status":0})", true},
        {"a status that is text", R"({"status":"0","responseList":)" + kGoodList + "}", false},
        {"no status", R"({"responseList":)" + kGoodList + "}", false},
        {"a status of 7", R"({"status":7,"responseList":)" + kGoodList + "}", false},
        {"an answer that is a list", "[" + answer(kGoodList) + "]", false},
        {"nesting past any limit", deep, false},
        {"a body cut in the middle", answer(kGoodList).substr(0, 200), false},
        {"an empty body", "", false},
    };
    // Taken after the authentication, so that what it stores does not count as a change, and only
    // once, so every case is held against the same state.
    const std::string before = localState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the log line found below cannot come from an earlier
        // one.
        engine::LogCapture log;
        ASSERT_TRUE(m_server.queueFault(fault(c.body)));
        Heard& heard = listen();
        api()->requestLogin(kestro_test::successInto(heard), kestro_test::failureInto(heard));
        // A popup holds the failure callback back until it is confirmed, so waiting for the
        // callback alone would never end in the cases that show one.
        ASSERT_TRUE(runUntil([&] { return heard.answered() || !popups().empty(); }));
        if (c.networkMessage) {
            ASSERT_EQ(popups().size(), 1u);
            EXPECT_EQ(popups()[0].message, "No connection.");
            // The popup is still open here; the callback runs only through confirmPopup(), which
            // is why the count of 1 is checked after both branches.
            EXPECT_EQ(heard.failures, 0);
            EXPECT_TRUE(log.contains("net: answer to REQUEST_LOGIN_TAG not used"));
            confirmPopup();
        } else {
            EXPECT_TRUE(popups().empty());
        }
        EXPECT_EQ(heard.failures, 1);
        EXPECT_EQ(heard.successes, 0);
        EXPECT_TRUE(api()->isFailed("REQUEST_LOGIN_TAG"));
        EXPECT_EQ(localState(), before);
    }

    // The same answer unbroken is taken whole, and a status of 1 is a success as well as 0.
    ASSERT_TRUE(m_server.queueFault(fault(R"({"status":1,"responseList":)" + kGoodList + "}")));
    Heard& good = listen();
    api()->requestLogin(kestro_test::successInto(good), kestro_test::failureInto(good));
    ASSERT_TRUE(runUntil([&] { return good.answered(); }));
    EXPECT_EQ(good.successes, 1);
    EXPECT_EQ(status()->getRubyNum(), 40);
    EXPECT_EQ(status()->getFirstName(), "Mio");
    EXPECT_TRUE(user()->isPurchasedChoice(2, 3, "premium-7"));
    // The constant came as the text "100" and is read back as a number.
    EXPECT_EQ(MasterDataManager::getInstance()->getFloatConstant("TICKET_EXCHANGE_POINT"), 100.0f);
    // Shows that localState() does change when an answer is stored, which gives the equality
    // checks in the loop their meaning.
    EXPECT_NE(localState(), before);
}
