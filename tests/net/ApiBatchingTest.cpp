// Request lists: the items and their list text, the wire form of a list, the status per tag and
// the one-list-per-tag rule (also across the functions that share a tag), against the reference
// server on loopback, with a recorder where the exact bytes on the wire matter.
#include "ApiFixture.h"

#include "net/ApiBase.h"
#include "net/ApiLogin.h"
#include "net/ApiUserStatus.h"
#include "net/ApiUserStatusUpdate.h"
#include "net/KROAuthObject.h"
#include "net/KRRequestManager.h"
#include "tests/support/RawHttpServer.h"

using kestro::KRRequestManager;
using kestro_test::ApiTest;
using kestro_test::Heard;

namespace {

std::string headersOf(const std::string& request) {
    return request.substr(0, request.find("\r\n\r\n") + 2);
}

std::string bodyOf(const std::string& request) {
    return request.substr(request.find("\r\n\r\n") + 4);
}

// Undoes the percent-encoding of a form value.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

TEST_F(ApiTest, QueuedItemsMakeOneListText) {
    api()->_addRequest(ApiLogin::create());
    api()->_addRequest(ApiUserStatus::create());
    const std::string list = api()->_buildRequestList();
    EXPECT_EQ(list, R"({"010001":1,"030001":1})");
    EXPECT_EQ(list.size(), 23u);
    api()->_clearRequestList();
    EXPECT_EQ(api()->_buildRequestList(), "{}");

    // Names with quotation marks and backslashes stay inside their strings.
    status()->setFirstName("Ann\"a\\");
    status()->setLastName("\",\"030003\":{\"story_id\":1}");
    TutorialManager::getInstance()->setFlags(13);
    std::unique_ptr<ApiUserStatusUpdate> update(ApiUserStatusUpdate::create());
    EXPECT_EQ(update->getApiCode(), "030002");
    engine::JsonPtr parsed(Json::parse(update->getParam()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->getSize(), 3);
    EXPECT_EQ(parsed->getString("first_name"), "Ann\"a\\");
    EXPECT_EQ(parsed->getString("last_name"), "\",\"030003\":{\"story_id\":1}");
    EXPECT_TRUE(parsed->getMember("tutorial_flg")->isString());
    EXPECT_EQ(parsed->getString("tutorial_flg"), "13");
    EXPECT_EQ(update->getParam().rfind("{\"first_name\":", 0), 0u);
}

// What a list looks like on the wire: the version check only for the login lists, the two
// build headers, the signature with the token, and the list as the one form field.
TEST_F(ApiTest, AListGoesOutAsOneSignedFormField) {
    kestro_test::RawHttpServer recorder;
    recorder.answer("200 OK", R"({"status":0,"responseList":{}})");
    api()->setServerHost(recorder.url(""));
    KRRequestManager::s_pInstance->getOauthObject()->setToken("token-of-this-device");
    api()->requestLogin(nullptr, nullptr);
    ASSERT_TRUE(runUntil(
        [&] { return recorder.requests().size() == 1 && !api()->isRequesting("REQUEST_LOGIN_TAG"); }));
    api()->requestUserStatus(nullptr, nullptr);
    ASSERT_TRUE(runUntil([&] { return recorder.requests().size() == 2; }));
    struct Expected {
        const char* versionCheck;
        const char* list;
    };
    const Expected expected[] = {
        {"1",
         R"({"010001":1,"030001":1,"030005":1,"030007":1,"040003":{"os_type":1},"010003":1,"070002":1,"030015":1})"},
        {"0", R"({"030001":1,"030005":1,"030007":1})"},
    };
    for (int i = 0; i < 2; ++i) {
        const std::string request = recorder.requests()[i];
        const std::string headers = headersOf(request);
        EXPECT_EQ(headers.rfind("POST /api HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(headers.find(std::string("\r\nX-versionCheck:") + expected[i].versionCheck + "\r\n"),
                  std::string::npos);
        EXPECT_NE(headers.find("\r\nX-appVersion:1.0.0\r\n"), std::string::npos);
        EXPECT_NE(headers.find("\r\nX-osType:1\r\n"), std::string::npos);
        EXPECT_EQ(headers.find("X-uuid"), std::string::npos);
        EXPECT_NE(headers.find(",oauth_token=token-of-this-device,"), std::string::npos) << headers;
        const std::string body = bodyOf(request);
        ASSERT_EQ(body.rfind("requestList=", 0), 0u);
        EXPECT_EQ(body.find('&'), std::string::npos);
        EXPECT_EQ(percentDecoded(body.substr(12)), expected[i].list);
    }
}

// A second list under a tag in flight is not sent; its callbacks answer the list on its way.
// The answer classifies the tag before any callback runs.
TEST_F(ApiTest, OneListPerTagAndTheLatestCallersHearTheAnswer) {
    authenticate();
    EXPECT_FALSE(api()->isReceived("REQUEST_USER_STATUS_TAG"));
    EXPECT_FALSE(api()->isRequesting("REQUEST_USER_STATUS_TAG"));
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":300,"count":2})"));
    Heard& first = listen();
    Heard& second = listen();
    bool classifiedFirst = false;
    api()->requestUserStatus(kestro_test::successInto(first), kestro_test::failureInto(first));
    EXPECT_TRUE(api()->isRequesting("REQUEST_USER_STATUS_TAG"));
    api()->requestUserStatusOnly(
        [&](Json* list) {
            classifiedFirst = api()->isSuccess("REQUEST_USER_STATUS_TAG");
            kestro_test::successInto(second)(list);
        },
        kestro_test::failureInto(second));
    ASSERT_TRUE(runUntil([&] { return second.answered(); }));
    step(10);
    EXPECT_EQ(first.successes + first.failures, 0);
    EXPECT_EQ(second.successes, 1);
    EXPECT_TRUE(classifiedFirst);
    EXPECT_TRUE(api()->isReceived("REQUEST_USER_STATUS_TAG"));
    // Only one list reached the server: one delay is left for the next one.
    EXPECT_EQ(pendingFaults(), 1);
    // The answer is the one of the list that went out, with all three codes.
    engine::JsonPtr list(Json::parse(second.list));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hasMember("030005"));
    EXPECT_TRUE(list->hasMember("030007"));
    // A tag whose answer has come sends again.
    Heard third = call([](auto success, auto failure) { api()->requestUserStatusOnly(success, failure); });
    EXPECT_EQ(third.successes, 1);
    EXPECT_EQ(pendingFaults(), 0);
}

// The functions that share a tag follow the same rule: a premium answer asked for while a
// chapter reset is on its way is never sent (so no ruby is spent) and its callbacks hear the
// reset's answer; a video login during a login likewise.
TEST_F(ApiTest, FunctionsSharingATagTakeOverTheListInFlight) {
    authenticate();
    Heard& login = listen();
    api()->requestLogin(kestro_test::successInto(login), kestro_test::failureInto(login));
    ASSERT_TRUE(waitAnswered(login));
    ASSERT_EQ(login.successes, 1);
    const int rubies = status()->getRubyNum();

    struct Case {
        const char* what;
        std::function<void(ApiManager::Callback, ApiManager::Callback)> first;
        std::function<void(ApiManager::Callback, ApiManager::Callback)> second;
        const char* answerHas;    // a code only the first list asked for
        const char* answerLacks;  // a code only the second would have asked for
    };
    const Case cases[] = {
        {"premium purchase during a chapter reset",
         [](auto s, auto f) { api()->requestChapterReset(2, 1, s, f); },
         [](auto s, auto f) { api()->requestPremiumPurchase(2, 1, 30, "premium-answer-1", s, f); }, "030016",
         "070001"},
        {"video login during a login", [](auto s, auto f) { api()->requestLogin(s, f); },
         [](auto s, auto f) { api()->requestVideoLogin(s, f); }, "010001", "010002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":300})"));
        Heard& first = listen();
        Heard& second = listen();
        c.first(kestro_test::successInto(first), kestro_test::failureInto(first));
        c.second(kestro_test::successInto(second), kestro_test::failureInto(second));
        ASSERT_TRUE(waitAnswered(second));
        step(10);
        EXPECT_EQ(first.successes + first.failures, 0);
        EXPECT_EQ(pendingFaults(), 0);
        if (second.successes == 1) {
            engine::JsonPtr list(Json::parse(second.list));
            ASSERT_TRUE(list);
            EXPECT_TRUE(list->hasMember(c.answerHas));
            EXPECT_FALSE(list->hasMember(c.answerLacks));
        }
    }
    // No premium answer was bought.
    Heard after = call([](auto success, auto failure) { api()->requestUserStatusOnly(success, failure); });
    ASSERT_EQ(after.successes, 1);
    EXPECT_EQ(status()->getRubyNum(), rubies);
    EXPECT_FALSE(user()->isPurchasedChoice(2, 1, "premium-answer-1"));
}

TEST_F(ApiTest, OnlyTheThreeQuietTagsAreSilent) {
    EXPECT_EQ(api()->getSilentTags(),
              (std::vector<std::string>{"REQUEST_USER_STATUS_UPDATE_TAG", "REQUEST_STORY_CHOICE_QUESTION",
                                        "REQUEST_STORY_COMPLETE"}));
}
