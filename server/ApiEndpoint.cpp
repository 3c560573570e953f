#include "server/ApiEndpoint_internal.h"

#include "server/AuthEndpoint_internal.h"
#include "server/PercentCodec_internal.h"
#include "server/ServerAnswer_internal.h"

#include <httplib.h>

namespace server {

namespace {

const char* const kRefusedTitle = "Request refused";

void refuse(httplib::Response& res, const char* message) {
    answerStatus(res, 2, kRefusedTitle, message);
}

}  // namespace

void ApiEndpoint::handle(const httplib::Request& req, httplib::Response& res) const {
    std::map<std::string, std::string> form;
    auto list = form.end();
    if (!parseFormBody(req.body, form) || (list = form.find("requestList")) == form.end() ||
        form.size() != 1) {
        refuse(res, "The request could not be read.");
        return;
    }
    if (req.get_header_value_count("Authorization") != 1) {
        refuse(res, "The request is not signed.");
        return;
    }
    std::string accountId;
    auto resolveToken = [this, &accountId](const std::string& token, std::string& secret) {
        return m_devices.findToken(token, accountId, secret);
    };
    const int64_t now = m_clock.now();
    OAuthVerifier::Parameters parameters;
    OAuthVerifier::Verdict verdict =
        m_verifier.verify(req.method, signedUrlOf(req), req.get_header_value("Authorization"), form,
                          resolveToken, now, parameters);
    if (verdict == OAuthVerifier::Verdict::kBadTimestamp) {
        refuse(res, "The clock of the device is far from the server's. Please check the date and time.");
        return;
    }
    if (verdict == OAuthVerifier::Verdict::kUnknownToken) {
        refuse(res, "The session has ended. Please restart the game.");
        return;
    }
    if (verdict != OAuthVerifier::Verdict::kOk) {
        refuse(res, "The request signature is not valid.");
        return;
    }
    if (!m_devices.rememberNonce(parameters.nonce, parameters.timestamp, now, m_verifier.windowSeconds())) {
        refuse(res, "The request was already received.");
        return;
    }
    if (req.get_header_value("X-versionCheck") == "1" && !m_settings.minimumAppVersion.empty() &&
        compareVersions(req.get_header_value("X-appVersion"), m_settings.minimumAppVersion) < 0) {
        answerStatus(res, 3, "Update required", "A new version of the game is available. Please update it.",
                     m_settings.updateUrl);
        return;
    }
    std::vector<RequestItem> items;
    std::string problem;
    if (!parseRequestList(list->second, kMaxItems, items, problem)) {
        refuse(res, "The game sent a request the server cannot read.");
        return;
    }
    GameRules::Answer answer = m_rules.apply(accountId, now, items);
    if (answer.status != 0) {
        answerStatus(res, answer.status, answer.title, answer.message);
        return;
    }
    engine::JsonPtr root(engine::Json::createObject());
    root->append("status", engine::Json::createNumber(0));
    root->append("responseList", answer.responseList.release());
    answerJson(res, root->toString());
}

}  // namespace server
