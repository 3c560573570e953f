#include "server/AuthEndpoint_internal.h"

#include "engine/base/Log.h"
#include "server/CleanText.h"
#include "server/PercentCodec_internal.h"
#include "server/ServerAnswer_internal.h"

#include <cJSON.h>
#include <httplib.h>

namespace server {

namespace {

const char* const kFailureTitle = "Authentication failed";

// Longest accepted device header value, in bytes.
const size_t kMaxHeaderValue = 256;

bool isDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Outside text made safe for one log line: printable ASCII only, bounded.
std::string forLog(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 64)) {
        out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return out;
}

bool readDevice(const httplib::Request& req, ServerStore::Device& device, std::string& problem) {
    // The HTTP layer does not keep headers with an empty value, so only the two that must not
    // be empty are required; the others read as "" when absent.
    struct Field {
        const char* header;
        std::string* value;
        bool required;
    };
    const Field fields[] = {
        {"X-uuid", &device.uuid, true},
        {"X-guid", &device.guid, false},
        {"X-countryCode", &device.countryCode, false},
        {"X-appVersion", &device.appVersion, false},
        {"X-packageName", &device.packageName, false},
        {"X-deviceName", &device.deviceName, false},
        {"X-osVersion", &device.osVersion, false},
        {"X-osType", &device.osType, true},
    };
    for (const Field& field : fields) {
        if (!req.has_header(field.header)) {
            if (field.required) {
                problem = std::string("missing header ") + field.header;
                return false;
            }
            continue;
        }
        if (req.get_header_value_count(field.header) != 1) {
            problem = std::string("repeated header ") + field.header;
            return false;
        }
        *field.value = req.get_header_value(field.header);
        if (field.value->size() > kMaxHeaderValue || !isCleanText(*field.value)) {
            problem = std::string("malformed header ") + field.header;
            return false;
        }
    }
    if (device.uuid.empty()) {
        problem = "empty X-uuid";
        return false;
    }
    if (!isDecimal(device.osType)) {
        problem = "X-osType is not a decimal platform code";
        return false;
    }
    return true;
}

void refuse(httplib::Response& res, const std::string& device, const std::string& reason,
            const char* message) {
    engine::logWarning("kestro-server", "/auth refused (device \"%s\"): %s", forLog(device).c_str(),
                       reason.c_str());
    answerStatus(res, 2, kFailureTitle, message);
}

}  // namespace

std::string signedUrlOf(const httplib::Request& req) {
    std::string host = req.get_header_value("Host");
    if (host.empty()) {
        host = req.local_addr + ":" + std::to_string(req.local_port);
    }
    return "http://" + host + req.path;
}

void AuthEndpoint::handle(const httplib::Request& req, httplib::Response& res) const {
    ServerStore::Device device;
    std::string problem;
    if (!readDevice(req, device, problem)) {
        refuse(res, device.uuid, problem, "The device information of the request is missing or malformed.");
        return;
    }
    std::map<std::string, std::string> form;
    if (!parseFormBody(req.body, form)) {
        refuse(res, device.uuid, "malformed form body", "The request could not be read.");
        return;
    }
    if (req.get_header_value_count("Authorization") != 1) {
        refuse(res, device.uuid, "no single Authorization header", "The request is not signed.");
        return;
    }
    // The authentication request is signed with the consumer credentials alone.
    auto onlyEmptyToken = [](const std::string& token, std::string& secret) {
        secret.clear();
        return token.empty();
    };
    int64_t now = m_clock.now();
    OAuthVerifier::Parameters parameters;
    OAuthVerifier::Verdict verdict =
        m_verifier.verify(req.method, signedUrlOf(req), req.get_header_value("Authorization"), form,
                          onlyEmptyToken, now, parameters);
    if (verdict == OAuthVerifier::Verdict::kBadTimestamp) {
        refuse(res, device.uuid, OAuthVerifier::describe(verdict),
               "The clock of the device is far from the server's. Please check the date and time.");
        return;
    }
    if (verdict != OAuthVerifier::Verdict::kOk) {
        refuse(res, device.uuid, OAuthVerifier::describe(verdict), "The request signature is not valid.");
        return;
    }
    if (!m_store.rememberNonce(parameters.nonce, parameters.timestamp, now, m_verifier.windowSeconds())) {
        refuse(res, device.uuid, "nonce already used", "The request was already received.");
        return;
    }
    std::string tokenKey;
    std::string tokenSecret;
    if (!m_store.issueToken(device, now, tokenKey, tokenSecret)) {
        refuse(res, device.uuid, "tokens could not be stored", "The server could not complete the request.");
        return;
    }
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "status", 0);
    cJSON_AddStringToObject(root, "token_key", tokenKey.c_str());
    cJSON_AddStringToObject(root, "token_secret", tokenSecret.c_str());
    char* text = cJSON_PrintUnformatted(root);
    answerJson(res, text ? text : "{\"status\":2}");
    cJSON_free(text);
    cJSON_Delete(root);
}

}  // namespace server
