// The game server's request limits, against the server process on loopback: request lists up to
// the body limit pass, longer ones are refused in either transfer form without the server's
// memory growing, heads the HTTP library would shorten are refused and store nothing, and slow or
// idle connections do not delay a signed request.
#include "RawConnection.h"
#include "SignedRequest.h"
#include "tests/support/ServerProcess.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

using kestro_test::HttpResult;
using kestro_test::RawConnection;
using kestro_test::ServerProcess;
using kestro_test::SignedRequest;

namespace {

// The documented body limit of the game endpoints.
const size_t kBodyLimit = 1024 * 1024;

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

int statusOf(const std::string& json) {
    JsonPtr root(cJSON_ParseWithLength(json.data(), json.size()), cJSON_Delete);
    const cJSON* status = cJSON_GetObjectItemCaseSensitive(root.get(), "status");
    return cJSON_IsNumber(status) ? status->valueint : -1;
}

std::string bodyOf(const std::string& answer) {
    size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// The peak resident memory of a process in KiB (VmHWM), -1 when unreadable.
long peakMemoryKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// A signed authentication request as the bytes on the wire, its body whole or in chunks.
std::string wireForm(const SignedRequest& request, int port, bool inChunks) {
    std::string text = "POST /auth HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    for (const std::string& line : request.headers()) {
        text += line + "\r\n";
    }
    if (inChunks) {
        return text + "Transfer-Encoding: chunked\r\n\r\n" + kestro_test::chunked(request.body());
    }
    return text + "Content-Length: " + std::to_string(request.body().size()) + "\r\n\r\n" + request.body();
}

class RequestLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.running()); }

    int stateCount(const char* name) const {
        std::string state = m_server.state();
        JsonPtr root(cJSON_Parse(state.c_str()), cJSON_Delete);
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(root.get(), name);
        return cJSON_IsNumber(item) ? item->valueint : -1;
    }

    std::string send(const std::string& bytes) const {
        RawConnection connection(m_server.port());
        connection.send(bytes);
        return connection.readAll(std::chrono::seconds(10));
    }

    bool serves() const {
        SignedRequest request(m_server.url("/auth"));
        return statusOf(kestro_test::httpPost(request.url, request.body(), request.headers()).body) == 0;
    }

    ServerProcess m_server;
};

}  // namespace

TEST_F(RequestLimitsTest, RequestListsUpToTheBodyLimitPass) {
    SignedRequest atLimit(m_server.url("/auth"));
    atLimit.form["requestList"] = std::string(kBodyLimit - std::string("requestList=").size(), 'a');
    ASSERT_EQ(atLimit.body().size(), kBodyLimit);
    HttpResult answer = kestro_test::httpPost(atLimit.url, atLimit.body(), atLimit.headers());
    EXPECT_EQ(answer.code, 200) << answer.error;
    EXPECT_EQ(statusOf(answer.body), 0) << answer.body.substr(0, 200);

    SignedRequest overLimit(m_server.url("/auth"));
    overLimit.form["requestList"] = std::string(kBodyLimit + 1 - std::string("requestList=").size(), 'a');
    EXPECT_EQ(kestro_test::httpPost(overLimit.url, overLimit.body(), overLimit.headers()).code, 413);

    // The same in chunks: a small signed list passes, one over the limit is refused.
    SignedRequest small(m_server.url("/auth"));
    small.form["requestList"] = "{\"010001\":{}}";
    EXPECT_EQ(statusOf(bodyOf(send(wireForm(small, m_server.port(), true)))), 0);
    SignedRequest overInChunks(m_server.url("/auth"));
    overInChunks.form["requestList"] = overLimit.form["requestList"];
    EXPECT_EQ(kestro_test::statusOf(send(wireForm(overInChunks, m_server.port(), true))), 413);
    EXPECT_EQ(stateCount("nonces"), 2);
}

// An endless chunked body and an endless head: the server closes each connection early and its
// peak memory hardly moves.
TEST_F(RequestLimitsTest, FloodsInEveryFormLeaveMemoryBounded) {
    const long before = peakMemoryKiB(m_server.pid());
    ASSERT_GT(before, 0);
    const size_t flood = 64 * 1024 * 1024;
    const std::string piece = "10000\r\n" + std::string(65536, 'f') + "\r\n";
    RawConnection body(m_server.port());
    ASSERT_TRUE(body.send("POST /auth HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    size_t sent = 0;
    while (sent < flood && body.send(piece)) {
        sent += piece.size();
    }
    EXPECT_LT(sent, flood);

    std::string lines;
    for (int i = 0; i < 8192; ++i) {
        lines += "X-Flood: " + std::to_string(i) + "\r\n";
    }
    RawConnection head(m_server.port());
    ASSERT_TRUE(head.send("POST /auth HTTP/1.1\r\nHost: x\r\n"));
    sent = 0;
    while (sent < flood && head.send(lines)) {
        sent += lines.size();
    }
    EXPECT_LT(sent, flood);

    const long after = peakMemoryKiB(m_server.pid());
    EXPECT_LT(after - before, 8 * 1024) << "peak memory grew from " << before << " to " << after << " KiB";
    EXPECT_TRUE(serves());
    EXPECT_EQ(stateCount("nonces"), 1);
}

// The HTTP library keeps header values as C strings: a NUL inside X-uuid would store a shorter
// device id. Such a request is refused whole.
TEST_F(RequestLimitsTest, ANulInsideTheDeviceIdIsRefusedAndNothingStored) {
    SignedRequest request(m_server.url("/auth"));
    std::string wire = wireForm(request, m_server.port(), false);
    const std::string uuid = "X-uuid: device-0001";
    ASSERT_NE(wire.find(uuid), std::string::npos);
    std::string withNul = wire;
    withNul.insert(wire.find(uuid) + std::string("X-uuid: device").size(), 1, '\0');
    EXPECT_EQ(kestro_test::statusOf(send(withNul)), 400);
    EXPECT_EQ(stateCount("devices"), 0);
    EXPECT_EQ(stateCount("nonces"), 0);
    // The very same request without the NUL is good.
    EXPECT_EQ(statusOf(bodyOf(send(wire))), 0);
    EXPECT_EQ(stateCount("devices"), 1);
}

// 100 idle connections and 100 that send one header line now and then, all from this address:
// each waits without holding a worker, a signed request is answered meanwhile, and all 200 are
// still open afterwards.
TEST_F(RequestLimitsTest, SlowAndIdleConnectionsDoNotDelayASignedRequest) {
    std::vector<std::unique_ptr<RawConnection>> idle;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawConnection>(m_server.port()));
        slow.push_back(std::make_unique<RawConnection>(m_server.port()));
        ASSERT_TRUE(idle.back()->connected());
        ASSERT_TRUE(slow.back()->send("POST /auth HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    for (int round = 0; round < 2; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (auto& connection : slow) {
            ASSERT_TRUE(connection->send("X-Slow: " + std::to_string(round) + "\r\n"));
        }
    }
    SignedRequest request(m_server.url("/auth"));
    HttpResult answer = kestro_test::httpRequest("POST", request.url, request.body(), request.headers(), 5);
    EXPECT_EQ(answer.code, 200) << answer.error;
    EXPECT_EQ(statusOf(answer.body), 0);
    for (size_t i = 0; i < idle.size(); ++i) {
        EXPECT_TRUE(idle[i]->stillOpen()) << "idle " << i;
        EXPECT_TRUE(slow[i]->stillOpen()) << "slow " << i;
    }
}
