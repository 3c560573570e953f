/*
 * Exercises the server's /auth endpoint over real HTTP, with requests signed in the OAuth 1.0
 * style. Each test builds a request, changes some of its fields, lets it produce headers and body,
 * and posts it; small cJSON helpers then read the status and token fields from the answer.
 * Refusals are checked twice, by the answer (status 2, or an HTTP error code) and by the server's
 * own counts of devices and nonces, which must not grow. The order of steps matters: a field
 * changed before the headers are built is part of what gets signed, while one changed afterwards
 * breaks the signature.
 */
#include "SignedRequest.h"
#include "tests/support/ServerProcess.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using kestro_test::httpPost;
using kestro_test::HttpResult;
using kestro_test::ServerProcess;
using kestro_test::SignedRequest;

namespace {

using CJsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// The pointer owns the whole tree and frees it with cJSON_Delete. Text that is not JSON gives a
// null pointer, which the readers below can pass on, because cJSON's lookup and type checks accept
// null.
CJsonPtr parse(const std::string& text) {
    return CJsonPtr(cJSON_Parse(text.c_str()), cJSON_Delete);
}

// Gives -1 for a body that is not JSON or has no numeric status, which matches neither 0 for
// success nor 2 for refusal.
int statusOf(const HttpResult& result) {
    CJsonPtr root = parse(result.body);
    const cJSON* status = cJSON_GetObjectItemCaseSensitive(root.get(), "status");
    return cJSON_IsNumber(status) ? status->valueint : -1;
}

// The text is copied into the returned string before the parsed tree is freed at the end of the
// function. A missing member and an empty one both come back as "", so comparing with "" covers
// the two cases at once.
std::string member(const HttpResult& result, const char* name) {
    CJsonPtr root = parse(result.body);
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root.get(), name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// As with statusOf, -1 stands for a count that could not be read, so a check for 0 proves that the
// server really reported 0.
int stateCount(const ServerProcess& server, const char* name) {
    CJsonPtr root = parse(server.state());
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root.get(), name);
    return cJSON_IsNumber(item) ? item->valueint : -1;
}

bool isToken(const std::string& text) {
    if (text.size() != 40) {
        return false;
    }
    for (char c : text) {
        // isalnum is undefined for negative values, and a plain char may be signed; the cast keeps
        // bytes from 0x80 upwards in range.
        if (!isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

HttpResult send(const SignedRequest& request) {
    return httpPost(request.url, request.body(), request.headers());
}

class AuthEndpointTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each has a server of its own and
    // the counts in one test are not affected by another. If the server is not running, the failed
    // assertion here keeps the test body from starting.
    void SetUp() override { ASSERT_TRUE(m_server.running()); }
    ServerProcess m_server;
};

}  // namespace

TEST_F(AuthEndpointTest, SignedRequestGetsATokenPairPerDevice) {
    SignedRequest first(m_server.url("/auth"));
    HttpResult answer = send(first);
    ASSERT_EQ(answer.code, 200);
    EXPECT_EQ(statusOf(answer), 0) << answer.body;
    std::string token = member(answer, "token_key");
    std::string secret = member(answer, "token_secret");
    EXPECT_TRUE(isToken(token));
    EXPECT_TRUE(isToken(secret));
    EXPECT_NE(token, secret);

    // A new authentication of the same device replaces its pair; another device gets its own.
    SignedRequest again(m_server.url("/auth"));
    HttpResult second = send(again);
    EXPECT_EQ(statusOf(second), 0);
    // Only the nonce and perhaps the time differ between the two requests, so a changed token
    // shows that the pair is made anew and not looked up.
    EXPECT_NE(member(second, "token_key"), token);
    SignedRequest other(m_server.url("/auth"));
    other.device["X-uuid"] = "device-0002";
    HttpResult third = send(other);
    EXPECT_EQ(statusOf(third), 0);
    // Three accepted requests came from two devices: the repeated authentication adds a nonce but
    // no device, which gives 2 and 3.
    EXPECT_EQ(stateCount(m_server, "devices"), 2);
    EXPECT_EQ(stateCount(m_server, "nonces"), 3);
}

TEST_F(AuthEndpointTest, ARequestIsAcceptedOnlyOnce) {
    SignedRequest request(m_server.url("/auth"));
    EXPECT_EQ(statusOf(send(request)), 0);
    // The same object is sent again unchanged, with the nonce the server has already accepted, so
    // the refusal can only come from the repetition.
    HttpResult replay = send(request);
    EXPECT_EQ(statusOf(replay), 2);
    EXPECT_FALSE(member(replay, "message").empty());
    EXPECT_EQ(member(replay, "token_key"), "");
}

// Every way to spoil a request is refused with status 2, a title and a message, and stores
// nothing.
TEST_F(AuthEndpointTest, SpoiledRequestsAreRefusedAndStoreNothing) {
    struct Case {
        const char* what;
        std::function<void(SignedRequest&)> spoil;
        std::function<std::string(const SignedRequest&)> authorization;  // empty: the proper one
    };
    // Taken once and copied into the timestamp cases below, which shift it by 660 seconds, one
    // minute beyond the ten-minute window on either side.
    const long now = static_cast<long>(std::time(nullptr));
    // A case uses one of two hooks. The first changes the request's fields before its headers are
    // built, so the header is made from the spoiled values; the second leaves the fields alone and
    // supplies a different Authorization header. A null hook means that this part stays proper.
    const std::vector<Case> cases = {
        {"missing X-uuid", [](SignedRequest& r) { r.device.erase("X-uuid"); }, nullptr},
        {"missing X-osType", [](SignedRequest& r) { r.device.erase("X-osType"); }, nullptr},
        {"platform code not decimal", [](SignedRequest& r) { r.device["X-osType"] = "1a"; }, nullptr},
        {"device name not UTF-8", [](SignedRequest& r) { r.device["X-deviceName"] = "bad\xff\xfe"; },
         nullptr},
        {"overlong device name", [](SignedRequest& r) { r.device["X-deviceName"] = std::string(300, 'a'); },
         nullptr},
        {"wrong consumer secret", [](SignedRequest& r) { r.consumerSecret = "not-the-secret"; }, nullptr},
        {"wrong consumer key", [](SignedRequest& r) { r.protocol["oauth_consumer_key"] = "someone-else"; },
         nullptr},
        {"a token on the authentication request", [](SignedRequest& r) { r.protocol["oauth_token"] = "abc"; },
         nullptr},
        {"other signature method",
         [](SignedRequest& r) { r.protocol["oauth_signature_method"] = "PLAINTEXT"; }, nullptr},
        {"other version", [](SignedRequest& r) { r.protocol["oauth_version"] = "2.0"; }, nullptr},
        {"timestamp 11 minutes old",
         [now](SignedRequest& r) { r.protocol["oauth_timestamp"] = std::to_string(now - 660); }, nullptr},
        {"timestamp 11 minutes ahead",
         [now](SignedRequest& r) { r.protocol["oauth_timestamp"] = std::to_string(now + 660); }, nullptr},
        {"timestamp not a number", [](SignedRequest& r) { r.protocol["oauth_timestamp"] = "12ab"; }, nullptr},
        {"huge timestamp", [](SignedRequest& r) { r.protocol["oauth_timestamp"] = "99999999999999999999"; },
         nullptr},
        {"empty nonce", [](SignedRequest& r) { r.protocol["oauth_nonce"] = ""; }, nullptr},
        {"missing nonce", [](SignedRequest& r) { r.protocol.erase("oauth_nonce"); }, nullptr},
        {"signed for another address",
         [](SignedRequest& r) { r.signedUrlOverride = "http://elsewhere/auth"; }, nullptr},
        {"no signature", nullptr,
         [](const SignedRequest& r) {
             // Builds the header with an empty signature and cuts it at the last comma, which
             // removes the last parameter. This works only while the signature is written last.
             std::string text = r.authorization("");
             return text.substr(0, text.rfind(','));
         }},
        {"signature changed", nullptr,
         [](const SignedRequest& r) {
             std::string signature = r.signature();
             // Swaps the first character for a different one in every case: 'A' becomes 'B' and
             // anything else becomes 'A'. The length and the rest stay as they were, so only the
             // comparison of signatures can catch it.
             signature[0] = signature[0] == 'A' ? 'B' : 'A';
             return r.authorization(signature);
         }},
        {"not the OAuth scheme", nullptr, [](const SignedRequest& r) { return "Basic " + r.signature(); }},
        {"pair without a value", nullptr,
         [](const SignedRequest& r) {
             // substr(6) drops the six characters of "OAuth " from the proper header, so that the
             // scheme appears once, followed by a name with no "=" and then the valid parameters.
             return "OAuth oauth_nonce," + r.authorization(r.signature()).substr(6);
         }},
        {"repeated parameter", nullptr,
         [](const SignedRequest& r) {
             // The nonce now appears twice, first as x and then with its proper value. The server
             // has to refuse the pair and not choose one of them.
             return "OAuth oauth_nonce=x," + r.authorization(r.signature()).substr(6);
         }},
        {"bad escape in the header", nullptr,
         [](const SignedRequest& r) { return r.authorization(r.signature()) + ",oauth_extra=%G1"; }},
        {"binary garbage", nullptr,
         [](const SignedRequest&) { return std::string("OAuth \x01\x02\xff=\xfe,,,="); }},
    };
    // The checks in this loop are EXPECTs labelled with the case's name, so one failing case does
    // not hide those after it. Each round signs a fresh request, which keeps the changes of one
    // case out of the next.
    for (const Case& c : cases) {
        SignedRequest request(m_server.url("/auth"));
        if (c.spoil) {
            c.spoil(request);
        }
        std::vector<std::string> headers =
            c.authorization ? request.headersWith(c.authorization(request)) : request.headers();
        HttpResult answer = httpPost(request.url, request.body(), headers);
        // A refused authentication is still HTTP 200; the failure is told by the status in the
        // body.
        EXPECT_EQ(answer.code, 200) << c.what;
        EXPECT_EQ(statusOf(answer), 2) << c.what << ": " << answer.body;
        EXPECT_FALSE(member(answer, "title").empty()) << c.what;
        EXPECT_FALSE(member(answer, "message").empty()) << c.what;
        EXPECT_EQ(member(answer, "token_key"), "") << c.what;
    }
    // Checked once after all cases, as a single stored device or nonce from any of them would show
    // here. A nonce must be kept only for an accepted request.
    EXPECT_EQ(stateCount(m_server, "devices"), 0);
    EXPECT_EQ(stateCount(m_server, "nonces"), 0);
}

TEST_F(AuthEndpointTest, TheTimestampWindowIsTenMinutes) {
    const long now = static_cast<long>(std::time(nullptr));
    // Ten seconds inside the 600-second limit on both sides, so that a slow run does not push the
    // older request out of the window before the server checks it.
    for (long skew : {-590L, 590L}) {
        SignedRequest request(m_server.url("/auth"));
        request.protocol["oauth_timestamp"] = std::to_string(now + skew);
        EXPECT_EQ(statusOf(send(request)), 0) << skew;
    }
    // The server's clock moved 11 minutes ahead: a request of the present is now too old.
    ASSERT_TRUE(m_server.setClockOffset(660));
    EXPECT_EQ(statusOf(send(SignedRequest(m_server.url("/auth")))), 2);
    // With the clock back, a request made the same way passes, which ties the refusal above to the
    // time alone.
    ASSERT_TRUE(m_server.setClockOffset(0));
    EXPECT_EQ(statusOf(send(SignedRequest(m_server.url("/auth")))), 0);
}

TEST_F(AuthEndpointTest, FormFieldsAreSignedToo) {
    SignedRequest request(m_server.url("/auth"));
    // Quotation marks, a space, "=" and "&" all need escaping in a form body, so this passes only
    // if both sides encode and decode the field in the same way before signing.
    request.form["requestList"] = "{\"010001\":1} a=b&c";
    EXPECT_EQ(statusOf(send(request)), 0);

    SignedRequest tampered(m_server.url("/auth"));
    tampered.form["requestList"] = "{\"010001\":1}";
    // The headers are kept from before the change: the signature covers the list with 1, while the
    // body sent carries 2.
    std::vector<std::string> headers = tampered.headers();
    tampered.form["requestList"] = "{\"010001\":2}";
    EXPECT_EQ(statusOf(httpPost(tampered.url, tampered.body(), headers)), 2);

    SignedRequest malformed(m_server.url("/auth"));
    // The body is given as raw text, because an escape that is not hexadecimal has to reach the
    // server exactly as written.
    EXPECT_EQ(statusOf(httpPost(malformed.url, "requestList=%zz", malformed.headers())), 2);
    SignedRequest repeated(m_server.url("/auth"));
    EXPECT_EQ(statusOf(httpPost(repeated.url, "a=1&a=2", repeated.headers())), 2);
}

TEST_F(AuthEndpointTest, OversizedBodiesAreRefusedBeforeAnyWork) {
    SignedRequest request(m_server.url("/auth"));
    // 2 MiB is 2,097,152 bytes. The refusal is HTTP 413 and not a status in a body, and the nonce
    // count of 0 below shows that it comes before the request's nonce is stored.
    HttpResult answer = httpPost(request.url, std::string(2 * 1024 * 1024, 'x'), request.headers());
    EXPECT_EQ(answer.code, 413);
    EXPECT_EQ(stateCount(m_server, "nonces"), 0);
    // The server keeps serving.
    EXPECT_EQ(statusOf(send(SignedRequest(m_server.url("/auth")))), 0);
}

// Random headers, OAuth fragments and bodies (bytes that are not UTF-8, NULs, stray escapes):
// every one gets a failure answer, nothing is stored, and the server keeps serving.
TEST_F(AuthEndpointTest, ArbitraryBytesAreRefusedWithoutHarm) {
    // The fixed seed makes this generator give the same draws on every run, so the round number in
    // a failure message leads back to the same input.
    std::mt19937 random(7);
    auto bytes = [&random](size_t length) {
        std::string out;
        for (size_t i = 0; i < length; ++i) {
            char c = static_cast<char>(random() % 256);
            // A header line cannot carry these at all; the HTTP client refuses to send them.
            out.push_back(c == '\r' || c == '\n' || c == '\0' ? '?' : c);
        }
        return out;
    };
    // The list has 12 entries, and the draw below takes an index modulo 12; the two must change
    // together.
    const char* fragments[] = {"OAuth ",
                               "oauth_signature=",
                               "oauth_nonce=",
                               "oauth_timestamp=",
                               ",",
                               "=",
                               "%",
                               "%2",
                               "\"",
                               "oauth_consumer_key=",
                               "realm=",
                               " "};
    for (int round = 0; round < 150; ++round) {
        SignedRequest request(m_server.url("/auth"));
        std::string authorization;
        // Joins 0 to 11 pieces. About one in three is up to 19 random bytes and the others are
        // fragments, so many headers look enough like OAuth to get past the first checks of a
        // parser.
        for (int i = random() % 12; i > 0; --i) {
            authorization += random() % 3 == 0 ? bytes(random() % 20) : fragments[random() % 12];
        }
        // Rounds divisible by 3 also spoil one device header, and rounds divisible by 5 end the
        // body in NULs; round 0, 15, 30 and so on do both.
        if (round % 3 == 0) {
            request.device[random() % 2 ? "X-uuid" : "X-osType"] = bytes(random() % 40);
        }
        std::string body = bytes(random() % 300);
        if (round % 5 == 0) {
            // The explicit length is needed: without it the literal would end at its first NUL and
            // nothing would be appended.
            body += std::string("\0\0", 2);
        }
        HttpResult answer = httpPost(request.url, body, request.headersWith(authorization));
        // 400 is accepted as well, for bytes that are turned away as bad HTTP before the endpoint
        // can answer. Any other code ends the test, and the client's error text is printed with
        // it.
        ASSERT_TRUE(answer.code == 200 || answer.code == 400) << "round " << round << ": " << answer.error;
        if (answer.code == 200) {
            EXPECT_EQ(statusOf(answer), 2) << "round " << round;
        }
    }
    EXPECT_EQ(stateCount(m_server, "devices"), 0);
    EXPECT_EQ(stateCount(m_server, "nonces"), 0);
    // A proper request after the 150 bad ones shows that the server still works.
    EXPECT_EQ(statusOf(send(SignedRequest(m_server.url("/auth")))), 0);
}
