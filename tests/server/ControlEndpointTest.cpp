/*
 * Drives a running server process over HTTP and checks the control routes that let a test queue
 * faults, read state, reset and shift the clock. Each test starts its own server, posts a fault as
 * JSON text, then sends signed "/auth" requests and looks at what comes back. A body containing
 * "token_key" marks a genuine answer, so its absence shows that a fault took its place. The fault
 * queue lives in the server and carries over between the steps of a test, so their order and
 * number matter.
 */
#include "SignedRequest.h"
#include "tests/support/ServerProcess.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using kestro_test::httpGet;
using kestro_test::httpPost;
using kestro_test::HttpResult;
using kestro_test::ServerProcess;
using kestro_test::SignedRequest;

namespace {

// Each call uses up one waiting fault, while calls to the control routes use none. An extra call
// therefore shifts every later expectation in the same test.
HttpResult authenticate(const ServerProcess& server) {
    SignedRequest request(server.url("/auth"));
    return httpPost(request.url, request.body(), request.headers());
}

// Parses and reprints the text so that comparisons ignore whitespace. Member order is kept, so an
// expected string must list its members in the order the server writes them. Text that does not
// parse comes back with a "not JSON" prefix instead of failing.
std::string compact(const std::string& json) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(json.c_str()), cJSON_Delete);
    if (!root) {
        return "not JSON: " + json;
    }
    // cJSON allocates this buffer separately from the tree, so it is copied and then released by
    // hand; the smart pointer frees only the tree.
    char* text = cJSON_PrintUnformatted(root.get());
    std::string out = text;
    cJSON_free(text);
    return out;
}

}  // namespace

TEST(ControlEndpoint, QueuedFaultsReplaceTheNextAnswersInOrder) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    struct Case {
        const char* fault;
        long code;           // 0: no complete answer
        const char* answer;  // compact JSON, or the raw body when not JSON
    };
    // A null answer stands for any body that is not JSON.
    const Case cases[] = {
        {R"({"fault":"http"})", 500, "server error\n"},
        {R"({"fault":"http","code":503,"body":"busy"})", 503, "busy"},
        {R"({"fault":"http","code":201,"body":""})", 201, ""},
        {R"({"fault":"drop"})", 0, ""},
        {R"({"fault":"truncate"})", 0, ""},
        {R"({"fault":"non_json"})", 200, nullptr},
        {R"({"fault":"status2","title":"T","message":"M"})", 200,
         R"({"status":2,"title":"T","message":"M"})"},
        {R"({"fault":"status2_empty"})", 200, R"({"status":2,"title":"","message":""})"},
        {R"({"fault":"status3","url":"https://example.invalid/update"})", 200,
         R"({"status":3,"title":"","message":"","url":"https://example.invalid/update"})"},
        {R"({"fault":"status3"})", 200, R"({"status":3,"title":"","message":""})"},
        {R"({"fault":"status100","title":"Maintenance","message":"Back soon"})", 200,
         R"({"status":100,"title":"Maintenance","message":"Back soon"})"},
    };
    // All faults are queued before the first is used, so the second loop proves first in, first
    // out.
    for (const Case& c : cases) {
        ASSERT_TRUE(server.queueFault(c.fault)) << c.fault;
    }
    for (const Case& c : cases) {
        HttpResult answer = authenticate(server);
        EXPECT_EQ(answer.code, c.code) << c.fault << " " << answer.error;
        if (c.code == 0) {
            EXPECT_FALSE(answer.error.empty()) << c.fault;
        } else if (c.answer == nullptr) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(compact(answer.body).rfind("not JSON", 0), 0u) << c.fault;
        } else if (c.answer[0] == '{') {
            EXPECT_EQ(compact(answer.body), c.answer) << c.fault;
        } else {
            // An empty expected text also lands here, since its first character is the terminator;
            // the 201 case thus demands an empty body.
            EXPECT_EQ(answer.body, c.answer) << c.fault;
        }
    }
    // All used up: the next answer is the real one.
    EXPECT_NE(authenticate(server).body.find("token_key"), std::string::npos);
}

TEST(ControlEndpoint, CountsDelaysAndReset) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    // A count of 2 puts two entries in the queue: two answers without a token, then the real one.
    ASSERT_TRUE(server.queueFault(R"({"fault":"status2_empty","count":2})"));
    EXPECT_NE(server.state().find("\"faults\":2"), std::string::npos);
    EXPECT_EQ(authenticate(server).body.find("token_key"), std::string::npos);
    EXPECT_EQ(authenticate(server).body.find("token_key"), std::string::npos);
    EXPECT_NE(authenticate(server).body.find("token_key"), std::string::npos);

    ASSERT_TRUE(server.queueFault(R"({"fault":"delay","delay_ms":300})"));
    auto start = std::chrono::steady_clock::now();
    HttpResult delayed = authenticate(server);
    // Only the lower bound is checked, as a loaded machine may take longer. A delayed answer is
    // still the genuine one.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_NE(delayed.body.find("token_key"), std::string::npos);

    // Five failures are waiting here, so the 200 after the reset shows that all of them were
    // dropped.
    ASSERT_TRUE(server.queueFault(R"({"fault":"http","count":5})"));
    EXPECT_EQ(httpPost(server.url("/control/reset"), "").code, 200);
    EXPECT_EQ(authenticate(server).code, 200);

    for (const char* bad : {"", "[]", R"({"fault":"nope"})", R"({"fault":"http","code":99})",
                            R"({"fault":"http","count":0})", R"({"fault":"delay","delay_ms":"x"})"}) {
        EXPECT_EQ(httpPost(server.url("/control/fault"), bad).code, 400) << bad;
    }
    EXPECT_EQ(httpPost(server.url("/control/clock"), R"({"offset":"soon"})").code, 400);
}

TEST(ControlEndpoint, IsAbsentUnlessEnabled) {
    ServerProcess server(false);
    ASSERT_TRUE(server.running());
    EXPECT_EQ(httpPost(server.url("/control/fault"), R"({"fault":"http"})").code, 404);
    EXPECT_EQ(httpGet(server.url("/control/state")).code, 404);
    // The rest of the server still works, and the refused fault did not reach this answer.
    EXPECT_NE(authenticate(server).body.find("token_key"), std::string::npos);
}

// A web page the browser of this machine shows may send requests to loopback ports, but it
// cannot make its Host header name a loopback host: such requests are refused.
TEST(ControlEndpoint, AnswersOnlyALoopbackHost) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string host;  // "" sends no Host header
        long code;
    };
    // Letter case and a missing port do not matter, but the whole name must match: a loopback name
    // as a mere prefix, another 127.x address, or an empty or malformed port is refused.
    const Case cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LocalHost", 200},
        {"[::1]:" + port, 200},
        {"127.0.0.1", 200},
        {"", 403},
        {"evil.example", 403},
        {"evil.example:" + port, 403},
        {"127.0.0.1.evil.example", 403},
        {"localhost.evil.example:" + port, 403},
        {"127.0.0.2:" + port, 403},
        {"127.0.0.1:", 403},
        {"127.0.0.1:80x", 403},
        {"[::1]x", 403},
        {"[::1", 403},
        {"::1", 403},
    };
    for (const Case& c : cases) {
        std::vector<std::string> headers = {"Host: " + c.host};
        EXPECT_EQ(
            kestro_test::httpRequest("POST", server.url("/control/fault"), R"({"fault":"http"})", headers)
                .code,
            c.code)
            << "Host: " << c.host;
        EXPECT_EQ(kestro_test::httpRequest("GET", server.url("/control/state"), "", headers).code, c.code)
            << "Host: " << c.host;
    }
    // The five accepted hosts queued one fault each; the refused ones added nothing.
    EXPECT_NE(server.state().find("\"faults\":5"), std::string::npos) << server.state();
}

// However the faults are asked for, at most 1000 wait at once, each text bounded.
TEST(ControlEndpoint, TheFaultQueueIsBounded) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.queueFault(R"({"fault":"status2","count":600})"));
    const std::string longText(4096, 'm');
    // 600 + 400 fills the queue exactly, and 4096 characters is the longest text accepted.
    ASSERT_TRUE(server.queueFault(R"({"fault":"status2","count":400,"message":")" + longText + "\"}"));
    EXPECT_NE(server.state().find("\"faults\":1000"), std::string::npos);
    EXPECT_EQ(httpPost(server.url("/control/fault"), R"({"fault":"http"})").code, 400);
    EXPECT_EQ(httpPost(server.url("/control/fault"), R"({"fault":"http","count":1001})").code, 400);
    EXPECT_NE(server.state().find("\"faults\":1000"), std::string::npos);

    // Emptying the queue first ensures that the refusals below come from the text length, 4097
    // characters, and not from a full queue.
    EXPECT_EQ(httpPost(server.url("/control/reset"), "").code, 200);
    for (const char* name : {"body", "title", "message", "url"}) {
        std::string tooLong = R"({"fault":"status2",")" + std::string(name) + R"(":")" + longText + "x\"}";
        EXPECT_EQ(httpPost(server.url("/control/fault"), tooLong).code, 400) << name;
    }
    EXPECT_NE(server.state().find("\"faults\":0"), std::string::npos);
    // The fault queued with the long message is used as queued.
    ASSERT_TRUE(server.queueFault(R"({"fault":"status2","message":")" + longText + "\"}"));
    EXPECT_NE(authenticate(server).body.find(longText), std::string::npos);
}
