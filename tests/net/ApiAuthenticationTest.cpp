// The authentication through ApiManager against the reference server: tokens, the silent retry
// every 2 seconds, server messages that wait for the player, and the login-day check.
#include "ApiFixture.h"

#include "net/KROAuthObject.h"
#include "net/KRRequestManager.h"

#include <ctime>

using kestro::KRRequestManager;
using kestro_test::ApiTest;

namespace {

bool authInFlight() {
    return KRRequestManager::s_pInstance->getRequstStatus(KRRequestManager::kOauthTag) ==
           KRRequestManager::kStatusRequesting;
}

}  // namespace

TEST_F(ApiTest, AuthenticationStoresTheTokenPair) {
    EXPECT_FALSE(api()->m_bAuthAnswered);
    EXPECT_FALSE(api()->isAuthSuccess());
    authenticate();
    kestro::KROAuthObject* oauth = KRRequestManager::s_pInstance->getOauthObject();
    EXPECT_EQ(oauth->getToken().size(), 40u);
    EXPECT_TRUE(oauth->hasTokenSecret());
    EXPECT_TRUE(popups().empty());
}

// Failures without a server message are retried 2 seconds (120 frames of 1/60 s) after each
// answer, without limit and without a word to the player; the title screen meanwhile sees the
// authentication answered but not successful.
TEST_F(ApiTest, AuthenticationIsRetriedEveryTwoSecondsUntilItSucceeds) {
    const char* const faults[] = {
        R"({"fault":"http","code":500})",
        R"({"fault":"drop"})",
        R"({"fault":"truncate"})",
        R"({"fault":"non_json"})",
        R"({"fault":"status3","url":"https://example.invalid/update"})",
        R"({"fault":"http","code":503,"body":"{\"status\":2,\"message\":\"not with 503\"}"})",
    };
    for (const char* fault : faults) {
        ASSERT_TRUE(m_server.queueFault(fault));
    }
    const int total = static_cast<int>(std::size(faults));
    api()->oauthRequest();
    for (int failure = 1; failure <= total; ++failure) {
        SCOPED_TRACE(faults[failure - 1]);
        ASSERT_TRUE(runUntil([] { return !authInFlight(); }));
        EXPECT_TRUE(api()->m_bAuthAnswered);
        EXPECT_FALSE(api()->isAuthSuccess());
        EXPECT_EQ(pendingFaults(), total - failure);
        step(117);
        EXPECT_FALSE(authInFlight());
        EXPECT_EQ(pendingFaults(), total - failure);
        // The retry goes out at 2 s; its answer may come back within the same few frames.
        bool retried = false;
        for (int frame = 0; frame < 6 && !retried; ++frame) {
            step();
            retried = authInFlight() || pendingFaults() < total - failure ||
                      (failure == total && api()->isAuthSuccess());
        }
        EXPECT_TRUE(retried);
    }
    ASSERT_TRUE(runUntil([] { return !authInFlight(); }));
    EXPECT_TRUE(api()->isAuthSuccess());
    EXPECT_TRUE(popups().empty());
    // Success ends the retries.
    step(300);
    EXPECT_FALSE(authInFlight());
}

// Status 2 and 100 bring the server's title and message; the next attempt waits for the player.
TEST_F(ApiTest, AServerMessageIsShownAndTheAuthenticationSentAgainWhenConfirmed) {
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"status2","title":"Sign-in","message":"Try once more."})"));
    ASSERT_TRUE(
        m_server.queueFault(R"({"fault":"status100","title":"Maintenance","message":"Back at noon."})"));
    api()->oauthRequest();
    ASSERT_TRUE(runUntil([] { return popups().size() == 1; }));
    EXPECT_EQ(popups()[0].title, "Sign-in");
    EXPECT_EQ(popups()[0].message, "Try once more.");
    EXPECT_FALSE(api()->m_bAuthAnswered);
    step(300);
    EXPECT_FALSE(authInFlight());
    confirmPopup();
    ASSERT_TRUE(runUntil([] { return popups().size() == 1; }));
    EXPECT_EQ(popups()[0].title, "Maintenance");
    EXPECT_EQ(popups()[0].message, "Back at noon.");
    EXPECT_FALSE(api()->m_bAuthAnswered);
    confirmPopup();
    ASSERT_TRUE(runUntil([] { return ApiManager::getInstance()->m_bAuthAnswered; }));
    EXPECT_TRUE(api()->isAuthSuccess());
}

TEST_F(ApiTest, LoginTodayFollowsTheStoredLoginTime) {
    // A fresh install has no stored time.
    EXPECT_FALSE(api()->isLoginToday());
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    today.tm_hour = 0;
    today.tm_min = 0;
    today.tm_sec = 1;
    today.tm_isdst = -1;
    const std::time_t startOfDay = std::mktime(&today);
    KRLocalDataManager* settings = KRLocalDataManager::getInstance();
    settings->setIntegerForKey(ApiManager::kLastLoginTimeKey, static_cast<int>(startOfDay));
    EXPECT_TRUE(api()->isLoginToday());
    settings->setIntegerForKey(ApiManager::kLastLoginTimeKey, static_cast<int>(startOfDay - 2));
    EXPECT_FALSE(api()->isLoginToday());
}
