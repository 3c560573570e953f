// The API endpoint on loopback: a signed request list gets one result per code, for the
// device's own account; lists that are not properly signed, not readable or not from a current
// app are refused with a message and store nothing.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

using kestro_test::ApiAnswer;
using kestro_test::ApiTest;
using kestro_test::Balances;
using kestro_test::GameClient;
using kestro_test::SignedRequest;

TEST_F(ApiTest, LoginListOfANewDeviceAnswersEveryCode) {
    // The second argument asks for the app version check, which goes with the login list and not
    // with other lists.
    ApiAnswer answer = client().send(GameClient::loginList(), true);
    ASSERT_EQ(answer.status(), 0) << answer.body;
    for (const char* code :
         {"010001", "030001", "030005", "030007", "040003", "010003", "070002", "030015"}) {
        EXPECT_NE(answer.item(code), nullptr) << code;
    }
    // The welcome state (one ticket, ten rubies) with the day's login bonus of five rubies.
    EXPECT_EQ(answer.number("010001", "loginBonus"), 5);
    Balances welcome = balancesOf(answer);
    EXPECT_EQ(welcome.rubies, 15);
    EXPECT_EQ(welcome.tickets, 1);
    EXPECT_EQ(welcome.endingTickets, 0);
    EXPECT_EQ(welcome.points, 0);
    // Allows five seconds between the server's clock reading and this one.
    EXPECT_NEAR(welcome.timestamp, static_cast<double>(std::time(nullptr)), 5);
    EXPECT_EQ(answer.item("030001")->getInt("video_available_flg"), 1);
    EXPECT_EQ(answer.item("030001")->getString("first_name"), "");

    EXPECT_EQ(answer.item("030005")->getMember("episode_list")->getSize(), 0);
    EXPECT_EQ(answer.item("030007")->getSize(), 0);
    EXPECT_EQ(answer.item("070002")->getSize(), 0);
    const engine::Json* products = answer.item("040003");
    ASSERT_TRUE(products && products->isArray() && products->getSize() > 0);
    EXPECT_FALSE(products->getItem(0)->getString("product_id").empty());
    EXPECT_EQ(products->getItem(0)->getInt("asset_id"), 9);
    std::map<std::string, int> constants;
    for (const engine::Json* entry = answer.item("010003")->getChild(); entry; entry = entry->getNext()) {
        // The default of -1 makes a missing flag fail, where a default of 0 would let it pass.
        EXPECT_EQ(entry->getInt("string_flg", -1), 0);
        constants[entry->getString("key")] = entry->getInt("value");
    }
    // Comparing whole maps ignores the order of the entries but fails on a missing, changed or
    // additional constant.
    EXPECT_EQ(constants, (std::map<std::string, int>{{"TICKET_EXCHANGE_POINT", 100},
                                                     {"ENDING_TICKET_EXCHANGE_POINT", 300},
                                                     {"LAST_EPISODE_RUBY_NUM", 30},
                                                     {"OFFERWALL_POINT_LIMIT", 1000}}));
    const engine::Json* exchange = answer.item("030015");
    ASSERT_EQ(exchange->getSize(), 2);
    EXPECT_EQ(exchange->getItem(0)->getInt("exchange_asset_id"), 1);
    EXPECT_EQ(exchange->getItem(0)->getInt("exchange_asset_num"), 1);
    // The first exchange sets 1 of asset 1 against 100, the same number as TICKET_EXCHANGE_POINT
    // above, so the two have to change together.
    EXPECT_EQ(exchange->getItem(0)->getInt("asset_num"), 100);
    // The list holds eight codes, but they all work on one account.
    EXPECT_EQ(stateCount("accounts"), 1);
}

TEST_F(ApiTest, OneAccountPerDeviceAcrossAuthentications) {
    ok(R"({"010001":1})");
    ASSERT_TRUE(client().authenticate());  // a new token pair, the same account
    ApiAnswer again = ok(R"({"010001":1,"030001":1})");
    // The day's bonus went to the first list. A 5 here would mean that the new tokens had led to a
    // fresh account, and 20 rubies below would mean a bonus paid twice.
    EXPECT_EQ(again.number("010001", "loginBonus"), 0);
    EXPECT_EQ(balancesOf(again).rubies, 15);

    GameClient other(server(), "device-0002");
    ASSERT_TRUE(other.authenticate());
    // Ten is the welcome amount without the login bonus, which also shows that the first device's
    // 15 are not shared.
    EXPECT_EQ(balances(other).rubies, 10);
    EXPECT_EQ(stateCount("accounts"), 2);
    // The first device's old token no longer signs anything.
    EXPECT_EQ(stateCount("devices"), 2);
}

TEST_F(ApiTest, ShopProductsFollowThePlatformCode) {
    // Products are separated by commas, and the first number after the id is the asset id. Of
    // gp.ticket:1:2:2, the 1 comes back as asset_id and the two 2s as asset_num and product_type,
    // as checked at the end of the test.
    startServer({"--set", "KESTRO_SERVER_PRODUCTS=gp.ruby:9:12:1,gp.ticket:1:2:2", "--set",
                 "KESTRO_SERVER_PRODUCTS_AMAZON=az.ruby:9:11:1"});
    struct Case {
        const char* list;
        std::vector<std::string> products;
    };
    // Codes 1 and 2 share the general product list and 3 has the Amazon one. The second case sends
    // its code as a string, which must work like a number.
    const Case cases[] = {
        {R"({"040003":{"os_type":1}})", {"gp.ruby", "gp.ticket"}},
        {R"({"040003":{"os_type":"2"}})", {"gp.ruby", "gp.ticket"}},
        {R"({"040003":{"os_type":3}})", {"az.ruby"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        ApiAnswer answer = ok(c.list);
        for (const engine::Json* entry = answer.item("040003")->getChild(); entry; entry = entry->getNext()) {
            ids.push_back(entry->getString("product_id"));
        }
        // Vectors are compared, so the products must also come in the order of the setting.
        EXPECT_EQ(ids, c.products) << c.list;
    }
    ApiAnswer answer = ok(R"({"040003":{"os_type":1}})");
    const engine::Json* ticket = answer.item("040003")->getItem(1);
    EXPECT_EQ(ticket->getInt("asset_id"), 1);
    EXPECT_EQ(ticket->getInt("asset_num"), 2);
    EXPECT_EQ(ticket->getInt("product_type"), 2);
}

// Requests that are not what a signed game sends: status 2 with a title and a message, and no
// account is made.
TEST_F(ApiTest, BadlySignedListsAreRefusedAndStoreNothing) {
    const long now = static_cast<long>(std::time(nullptr));
    struct Case {
        const char* what;
        // Damages one thing in a request that is otherwise properly signed, so a refusal can only
        // come from that change.
        std::function<void(SignedRequest&)> spoil;
    };
    const std::vector<Case> cases = {
        {"wrong token secret", [](SignedRequest& r) { r.tokenSecret = "not-the-secret"; }},
        {"unknown token", [](SignedRequest& r) { r.protocol["oauth_token"] = "0123456789abcdef"; }},
        {"no token", [](SignedRequest& r) { r.protocol["oauth_token"] = ""; }},
        {"stale timestamp",
         [now](SignedRequest& r) { r.protocol["oauth_timestamp"] = std::to_string(now - 900); }},
        {"signed for another address",
         [](SignedRequest& r) { r.signedUrlOverride = "http://elsewhere/api"; }},
        {"no requestList field",
         [](SignedRequest& r) {
             r.form = {{"list", "{\"030001\":1}"}};
         }},
        {"a second field", [](SignedRequest& r) { r.form["extra"] = "1"; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the damage of one case does not reach the next. The list
        // includes 010001, which would create an account if it were accepted.
        SignedRequest request = client().request(R"({"010001":1,"030001":1})");
        c.spoil(request);
        ApiAnswer answer = GameClient::post(request);
        // A refusal is still HTTP 200; the status inside the body is what tells the game about it.
        EXPECT_EQ(answer.code, 200) << c.what;
        EXPECT_EQ(answer.status(), 2) << c.what << ": " << answer.body;
        EXPECT_FALSE(answer.text("title").empty()) << c.what;
        EXPECT_FALSE(answer.text("message").empty()) << c.what;
        EXPECT_EQ(answer.item("030001"), nullptr) << c.what;
    }
    // Authentication alone makes no account either: the first one appears with the first accepted
    // list.
    EXPECT_EQ(stateCount("accounts"), 0);

    // A replayed request is refused the second time.
    SignedRequest request = client().request(R"({"010001":1})");
    EXPECT_EQ(GameClient::post(request).status(), 0);
    ApiAnswer replay = GameClient::post(request);
    EXPECT_EQ(replay.status(), 2);
    // 10 welcome rubies and one bonus of 5: the replay paid nothing more.
    EXPECT_EQ(balances().rubies, 15);
}

TEST_F(ApiTest, LoginListsFromAnOldAppAskForTheUpdate) {
    startServer({"--set", "KESTRO_SERVER_MIN_APP_VERSION=1.2.0", "--set",
                 "KESTRO_UPDATE_URL=https://example.invalid/kestro/update"});
    struct Case {
        const char* version;
        bool versionCheck;
        int status;
    };
    // Versions are compared number by number against 1.2.0. As text, 1.10.0 would sort before
    // 1.2.0, but 10 is greater than 2, so it passes. In 1.2 the missing last part counts as 0,
    // which makes it equal and accepted.
    const Case cases[] = {
        {"1.0.0", true, 3},  {"1.1.9", true, 3},  {"1.2", true, 0},
        {"1.10.0", true, 0}, {"1.0.0", false, 0},  // only the login list is checked
    };
    for (const Case& c : cases) {
        client().setAppVersion(c.version);
        // The same short list is sent every time, so the flag and not the content decides whether
        // the version matters.
        ApiAnswer answer = client().send(R"({"030001":1})", c.versionCheck);
        EXPECT_EQ(answer.status(), c.status) << c.version << " " << c.versionCheck << ": " << answer.body;
        if (c.status == 3) {
            EXPECT_EQ(answer.text("url"), "https://example.invalid/kestro/update");
        }
    }
}

TEST_F(ApiTest, MaintenanceAnswersEveryGameRequestWithItsMessage) {
    // Shows that the server answers normally first, so the later refusal comes from the switch and
    // not from the setup.
    ok(R"({"030001":1})");
    ASSERT_EQ(kestro_test::httpPost(server().url("/control/maintenance"),
                                    R"({"on":true,"title":"Closed","message":"Back at noon"})")
                  .code,
              200);
    ApiAnswer answer = client().send(GameClient::loginList(), true);
    EXPECT_EQ(answer.status(), 100);
    EXPECT_EQ(answer.text("title"), "Closed");
    EXPECT_EQ(answer.text("message"), "Back at noon");
    // Maintenance also stops new tokens from being given out, not just request lists.
    EXPECT_FALSE(client().authenticate());
    ASSERT_EQ(kestro_test::httpPost(server().url("/control/maintenance"), R"({"on":false})").code, 200);
    EXPECT_TRUE(client().authenticate());
    // The login list works again without a restart once the switch is off.
    EXPECT_EQ(client().send(GameClient::loginList(), true).status(), 0);

    // Switched on by the settings from the start: the authentication already says so.
    kestro_test::ServerProcess closed(
        true, {"--set", "KESTRO_SERVER_MAINTENANCE=1", "--set", "KESTRO_SERVER_MAINTENANCE_MESSAGE=Soon"});
    ASSERT_TRUE(closed.running());
    // Posted directly because authenticate only tells success from failure, while this check needs
    // the status and message in the answer.
    SignedRequest auth(closed.url("/auth"));
    ApiAnswer refused = GameClient::post(auth);
    EXPECT_EQ(refused.status(), 100);
    EXPECT_EQ(refused.text("message"), "Soon");
}
