// Test support: one device talking to the reference server the way the game does: it
// authenticates at "/auth", then posts request lists to "/api" signed with its token pair
// (SignedRequest), with the API headers. It signs with the server's clock, so that tests can
// shift that clock and still be inside the timestamp window.
#pragma once

#include "SignedRequest.h"
#include "engine/storage/Json.h"
#include "tests/support/ServerProcess.h"

#include <ctime>
#include <string>
#include <vector>

namespace kestro_test {

struct ApiAnswer {
    long code = 0;
    std::string body;
    engine::JsonPtr root;

    // The answer's status; -1 when the body is not a JSON object with a numeric status.
    int status() const {
        const engine::Json* item = root ? root->getMember("status") : nullptr;
        return item && item->isNumber() ? item->getInt() : -1;
    }
    std::string text(const char* name) const { return root ? root->getString(name) : ""; }
    // The result of one code in the response list, or nullptr.
    const engine::Json* item(const char* apiCode) const {
        const engine::Json* list = root ? root->getMember("responseList") : nullptr;
        return list ? list->getMember(apiCode) : nullptr;
    }
    int number(const char* apiCode, const char* name) const {
        const engine::Json* result = item(apiCode);
        return result ? result->getInt(name, -1) : -1;
    }
};

class GameClient {
public:
    explicit GameClient(const ServerProcess& server, std::string uuid = "device-0001")
        : m_server(server), m_uuid(std::move(uuid)) {}

    void setClockOffset(long seconds) { m_offset = seconds; }
    void setAppVersion(std::string version) { m_appVersion = std::move(version); }
    const std::string& uuid() const { return m_uuid; }

    bool authenticate() {
        SignedRequest request(m_server.url("/auth"));
        request.device["X-uuid"] = m_uuid;
        request.device["X-appVersion"] = m_appVersion;
        request.protocol["oauth_timestamp"] = std::to_string(std::time(nullptr) + m_offset);
        HttpResult answer = httpPost(request.url, request.body(), request.headers());
        engine::JsonPtr root(engine::Json::parse(answer.body));
        m_token = root ? root->getString("token_key") : "";
        m_secret = root ? root->getString("token_secret") : "";
        return !m_token.empty();
    }

    // A request list signed as the game signs it; `versionCheck` as the login list sends it.
    SignedRequest request(const std::string& list, bool versionCheck = false) const {
        SignedRequest request(m_server.url("/api"));
        request.device = {
            {"X-versionCheck", versionCheck ? "1" : "0"}, {"X-appVersion", m_appVersion}, {"X-osType", "1"}};
        request.protocol["oauth_token"] = m_token;
        request.protocol["oauth_timestamp"] = std::to_string(std::time(nullptr) + m_offset);
        request.tokenSecret = m_secret;
        request.form["requestList"] = list;
        return request;
    }

    static ApiAnswer post(const SignedRequest& request) {
        ApiAnswer answer;
        HttpResult result = httpPost(request.url, request.body(), request.headers());
        answer.code = result.code;
        answer.body = result.body;
        answer.root.reset(engine::Json::parse(result.body));
        return answer;
    }

    ApiAnswer send(const std::string& list, bool versionCheck = false) const {
        return post(request(list, versionCheck));
    }

    // The login list of the game, in its order.
    static std::string loginList() {
        return R"({"010001":1,"030001":1,"030005":1,"030007":1,"040003":{"os_type":1},"010003":1,"070002":1,)"
               R"("030015":1})";
    }

private:
    const ServerProcess& m_server;
    std::string m_uuid;
    std::string m_token;
    std::string m_secret;
    std::string m_appVersion = "1.0.0";
    long m_offset = 0;
};

}  // namespace kestro_test
