// The error policy as one table: every failure the server's fault endpoint can queue (and a
// refused connection) for an ordinary tag (the user status) and a silent one (the status
// update). For each: the popup the player sees, read from the dialog layer; that the failure
// callback runs only once the popup has been confirmed (at once without one); and that nothing
// the game keeps on the device changed.
#include "ApiFixture.h"

#include "tests/support/BlockingHttp.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kestro_test::ApiTest;
using kestro_test::Heard;

namespace {

// A loopback port where nothing listens.
int closedPort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

enum class Shows { Nothing, NetworkError, ServerMessage, ForcedUpdate };

struct Failure {
    const char* what;
    const char* fault;  // queued before the request; nullptr: none
    bool refused;       // the server address leads nowhere
    Shows ordinary;     // what the ordinary tag shows
    Shows silent;       // what the silent tag shows
    const char* title;
    const char* message;
    const char* opens;  // the page opened after a forced update
};

const char* const kUpdatePage = "https://example.invalid/kestro/update";

const Failure kFailures[] = {
    {"HTTP 500", R"({"fault":"http","code":500})", false, Shows::NetworkError, Shows::Nothing, "",
     "No connection.", nullptr},
    {"refused connection", nullptr, true, Shows::NetworkError, Shows::Nothing, "", "No connection.", nullptr},
    {"cut mid-body", R"({"fault":"truncate"})", false, Shows::NetworkError, Shows::Nothing, "",
     "No connection.", nullptr},
    {"cut after the headers", R"({"fault":"drop"})", false, Shows::NetworkError, Shows::Nothing, "",
     "No connection.", nullptr},
    {"slower than the read time-out", R"({"fault":"delay","delay_ms":2500})", false, Shows::NetworkError,
     Shows::Nothing, "", "No connection.", nullptr},
    {"not JSON", R"({"fault":"non_json"})", false, Shows::Nothing, Shows::Nothing, "", "", nullptr},
    {"status 2 with a message", R"({"fault":"status2","title":"Sorry","message":"Not enough tickets."})",
     false, Shows::ServerMessage, Shows::ServerMessage, "Sorry", "Not enough tickets.", nullptr},
    {"status 2 without a message", R"({"fault":"status2_empty"})", false, Shows::Nothing, Shows::Nothing, "",
     "", nullptr},
    {"status 3 with a page", R"({"fault":"status3","url":"https://example.invalid/store-page"})", false,
     Shows::ForcedUpdate, Shows::ForcedUpdate, "", "Please update.", "https://example.invalid/store-page"},
    {"status 3 without a page", R"({"fault":"status3"})", false, Shows::ForcedUpdate, Shows::ForcedUpdate, "",
     "Please update.", kUpdatePage},
    {"status 3 with a page that is no web page", R"({"fault":"status3","url":"file:///etc/passwd"})", false,
     Shows::ForcedUpdate, Shows::ForcedUpdate, "", "Please update.", kUpdatePage},
    {"status 100", R"({"fault":"status100","title":"Maintenance","message":"Back at noon."})", false,
     Shows::ServerMessage, Shows::ServerMessage, "Maintenance", "Back at noon.", nullptr},
};

}  // namespace

TEST_F(ApiTest, EveryFailureIsShownOrSilencedAsItsTagAndStatusSay) {
    writeMessages();
    engine::Config::getInstance().set("KESTRO_UPDATE_URL", kUpdatePage);
    ApiManager::destroy();
    ASSERT_TRUE(ApiManager::create());
    api()->setServerHost(m_server.url(""));
    authenticate();
    {
        Heard& login = listen();
        api()->requestLogin(kestro_test::successInto(login), kestro_test::failureInto(login));
        ASSERT_TRUE(waitAnswered(login));
        ASSERT_EQ(login.successes, 1);
    }
    // The slow row waits past this; the other answers come at once.
    engine::HttpClient::getInstance()->setTimeoutForRead(1);
    const std::string serverHost = m_server.url("");
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closedPort());

    struct Tag {
        const char* name;
        bool silent;
        std::function<void(ApiManager::Callback, ApiManager::Callback)> send;
    };
    const Tag tags[] = {
        {"REQUEST_USER_STATUS_TAG", false, [](auto s, auto f) { api()->requestUserStatus(s, f); }},
        {"REQUEST_USER_STATUS_UPDATE_TAG", true,
         [](auto s, auto f) { api()->requestUserStatusUpdate(s, f); }},
    };
    for (const Failure& failure : kFailures) {
        for (const Tag& tag : tags) {
            SCOPED_TRACE(std::string(failure.what) + ", " + tag.name);
            const Shows shows = tag.silent ? failure.silent : failure.ordinary;
            const std::string before = localState();
            const std::string opened = readWritableFile("opened_urls.txt");
            if (failure.fault) {
                ASSERT_TRUE(m_server.queueFault(failure.fault));
            }
            api()->setServerHost(failure.refused ? nowhere : serverHost);
            Heard& heard = listen();
            tag.send(kestro_test::successInto(heard), kestro_test::failureInto(heard));
            ASSERT_TRUE(runUntil([&] { return heard.answered() || !popups().empty(); }));
            EXPECT_TRUE(api()->isFailed(tag.name));
            if (shows == Shows::Nothing) {
                EXPECT_TRUE(popups().empty());
                EXPECT_EQ(heard.failures, 1);
            } else {
                ASSERT_EQ(popups().size(), 1u);
                EXPECT_EQ(popups()[0].title, failure.title);
                EXPECT_EQ(popups()[0].message, failure.message);
                // The caller hears of it only once the player has read it.
                step(120);
                EXPECT_EQ(heard.failures, 0);
                EXPECT_EQ(readWritableFile("opened_urls.txt"), opened);
                confirmPopup();
                EXPECT_EQ(heard.failures, 1);
                EXPECT_TRUE(popups().empty());
            }
            EXPECT_EQ(heard.successes, 0);
            EXPECT_TRUE(heard.failureItemWasNull);
            const std::string nowOpened = readWritableFile("opened_urls.txt");
            EXPECT_EQ(nowOpened, failure.opens ? opened + failure.opens + "\n" : opened);
            EXPECT_EQ(localState(), before);
            // Nothing more comes later.
            step(30);
            EXPECT_EQ(heard.failures, 1);
        }
    }
    EXPECT_EQ(pendingFaults(), 0);

    // A slow answer within the time-out is no failure.
    api()->setServerHost(serverHost);
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"delay","delay_ms":300})"));
    Heard& slow = listen();
    api()->requestUserStatus(kestro_test::successInto(slow), kestro_test::failureInto(slow));
    ASSERT_TRUE(runUntil([&] { return slow.answered(); }));
    EXPECT_EQ(slow.successes, 1);
    EXPECT_TRUE(popups().empty());
}

// A popup that cannot be built (its layout missing from the package) must not leave the caller
// waiting for a callback that never comes, nor make the authentication ask again without pause.
TEST_F(ApiTest, WithoutThePopupLayoutTheCallerHearsAtOnceAndTheAuthenticationWaits) {
    kestro::KRResourceManager::destroy();
    ASSERT_TRUE(kestro::KRResourceManager::create());  // an empty layout cache
    ASSERT_TRUE(m_server.queueFault(R"({"fault":"status2","title":"Sign-in","message":"Try once more."})"));
    api()->oauthRequest();
    ASSERT_TRUE(runUntil([] { return ApiManager::getInstance()->m_bAuthAnswered; }));
    EXPECT_FALSE(api()->isAuthSuccess());
    EXPECT_TRUE(popups().empty());
    step(60);
    EXPECT_EQ(pendingFaults(), 0);
    EXPECT_FALSE(api()->isAuthSuccess());
    ASSERT_TRUE(runUntil([] { return ApiManager::getInstance()->isAuthSuccess(); }));

    ASSERT_TRUE(m_server.queueFault(R"({"fault":"http","code":500})"));
    Heard& heard = listen();
    api()->requestUserStatus(kestro_test::successInto(heard), kestro_test::failureInto(heard));
    ASSERT_TRUE(runUntil([&] { return heard.answered(); }));
    EXPECT_EQ(heard.failures, 1);
    EXPECT_TRUE(popups().empty());
}
