/*
 * Answers a signed list of game requests by passing it through a chain of checks, each of which
 * ends the request with its own refusal. Verifying the signature also looks up the account behind
 * the token, and that account, the time read once at the start and the parsed items go to the game
 * rules. Their answer is wrapped as the JSON reply.
 */
#include "server/ApiEndpoint_internal.h"

#include "server/AuthEndpoint_internal.h"
#include "server/ServerAnswer_internal.h"

#include <map>
#include <string>
#include <vector>

namespace server {

namespace {

const char* const kRefusedTitle = "Request refused";

HttpResponse refuse(const char* message) {
    return answerStatus(2, kRefusedTitle, message);
}

}  // namespace

HttpResponse ApiEndpoint::handle(const HttpRequest& request) const {
    std::map<std::string, std::string> form;
    auto list = form.end();
    // The order matters: formFields fills the map before find searches it, and the iterator kept
    // here is read again when the list is parsed.
    if (!request.formFields(form) || (list = form.find("requestList")) == form.end() || form.size() != 1) {
        return refuse("The request could not be read.");
    }
    if (request.headerCount("Authorization") != 1) {
        return refuse("The request is not signed.");
    }
    std::string accountId;
    // Besides the secret for the verifier this sets accountId, which is used only once the verdict
    // is kOk.
    auto resolveToken = [this, &accountId](const std::string& token, std::string& secret) {
        return m_devices.findToken(token, accountId, secret);
    };
    const int64_t now = m_clock.now();
    OAuthVerifier::Parameters parameters;
    OAuthVerifier::Verdict verdict =
        m_verifier.verify(request.method, signedUrlOf(request), request.header("Authorization"), form,
                          resolveToken, now, parameters);
    if (verdict == OAuthVerifier::Verdict::kBadTimestamp) {
        return refuse("The clock of the device is far from the server's. Please check the date and time.");
    }
    if (verdict == OAuthVerifier::Verdict::kUnknownToken) {
        return refuse("The session has ended. Please restart the game.");
    }
    if (verdict != OAuthVerifier::Verdict::kOk) {
        return refuse("The request signature is not valid.");
    }
    // Comes after the signature check, so a badly signed request uses up no nonce. A request
    // refused further down has already used its own.
    if (!m_devices.rememberNonce(parameters.nonce, parameters.timestamp, now, m_verifier.windowSeconds())) {
        return refuse("The request was already received.");
    }
    // An empty minimum version turns this check off.
    if (request.header("X-versionCheck") == "1" && !m_settings.minimumAppVersion.empty() &&
        compareVersions(request.header("X-appVersion"), m_settings.minimumAppVersion) < 0) {
        return answerStatus(3, "Update required", "A new version of the game is available. Please update it.",
                            m_settings.updateUrl);
    }
    std::vector<RequestItem> items;
    std::string problem;
    if (!parseRequestList(list->second, kMaxItems, items, problem)) {
        return refuse("The game sent a request the server cannot read.");
    }
    GameRules::Answer answer = m_rules.apply(accountId, now, items);
    // The rules refuse with their own status, title and message, which go out unchanged.
    if (answer.status != 0) {
        return answerStatus(answer.status, answer.title, answer.message);
    }
    engine::JsonPtr root(engine::Json::createObject());
    root->append("status", engine::Json::createNumber(0));
    // release() hands the list over to root, so that only root frees it.
    root->append("responseList", answer.responseList.release());
    return answerJson(root->toString());
}

}  // namespace server
