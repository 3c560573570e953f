// The authentication request built the way the game builds it (device headers from the
// device-information plug-in, the OAuth header signed by the crypto plug-in in the embedded
// JVM, sent by the transport) against kestro-server on a free loopback port.
#include "engine/storage/Json.h"
#include "net/KROAuthObject.h"
#include "tests/support/AuthenticationRequest.h"
#include "tests/support/NetFixture.h"
#include "tests/support/ServerProcess.h"

#include <memory>

using kestro::KRNetworkManager;
using kestro::KROAuthObject;

namespace {

struct Answer {
    bool arrived = false;
    int code = 0;
    std::string body;
};

class AuthenticationTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        ASSERT_TRUE(m_server.running());
        m_oauth.setConsumerFromSettings();
        m_oauth.setHttpMethod("POST");
    }

    void prepareAuthentication() {
        kestro_test::prepareAuthenticationRequest(m_oauth, m_server.url("/auth"));
    }

    Answer send() {
        Answer answer;
        auto record = [&answer](const char*, const char* body, int code) {
            answer.arrived = true;
            answer.code = code;
            answer.body = body;
        };
        KRNetworkManager::getInstance()->sendRequest(m_server.url("/auth").c_str(), "oauth_request",
                                                     engine::HttpRequest::Type::Post, record, record);
        runFramesUntil([&answer] { return answer.arrived; });
        return answer;
    }

    static int statusOf(const Answer& answer) {
        engine::JsonPtr root(engine::Json::parse(answer.body));
        return root ? root->getInt("status", 2) : -1;
    }

    kestro_test::ServerProcess m_server;
    KROAuthObject m_oauth;
};

}  // namespace

TEST_F(AuthenticationTest, TheGameAuthenticatesAndGetsItsTokens) {
    prepareAuthentication();
    Answer answer = send();
    ASSERT_TRUE(answer.arrived);
    ASSERT_EQ(answer.code, 200);
    engine::JsonPtr root(engine::Json::parse(answer.body));
    ASSERT_TRUE(root);
    EXPECT_LE(root->getInt("status", 2), 1);
    std::string token = root->getString("token_key");
    std::string secret = root->getString("token_secret");
    EXPECT_EQ(token.size(), 40u);
    EXPECT_EQ(secret.size(), 40u);

    // The next start of the application authenticates again and receives a new pair.
    prepareAuthentication();
    Answer again = send();
    engine::JsonPtr second(engine::Json::parse(again.body));
    ASSERT_TRUE(second);
    EXPECT_NE(second->getString("token_key"), token);
}

TEST_F(AuthenticationTest, TheServerRefusesAWrongSignatureTimestampOrNonce) {
    // Signed with another secret than the one the server holds.
    m_oauth.setConsumerSecret("not-the-registered-secret");
    prepareAuthentication();
    Answer badSignature = send();
    EXPECT_EQ(badSignature.code, 200);
    EXPECT_EQ(statusOf(badSignature), 2);
    m_oauth.setConsumerFromSettings();

    // The device clock 11 minutes behind the server's.
    ASSERT_TRUE(m_server.setClockOffset(660));
    prepareAuthentication();
    EXPECT_EQ(statusOf(send()), 2);
    ASSERT_TRUE(m_server.setClockOffset(0));

    // The same signed request twice: the second is a replay.
    prepareAuthentication();
    EXPECT_LE(statusOf(send()), 1);
    Answer replay = send();
    EXPECT_EQ(statusOf(replay), 2);
    EXPECT_EQ(replay.body.find("token_key"), std::string::npos);
}
