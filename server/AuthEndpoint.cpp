/*
 * Registers a device and gives it a token pair. The device headers are read and checked first, so
 * that later refusals can name the device in the log; then come the form, the signature and the
 * nonce, and only then does the store issue tokens. Each refusal carries two texts, a precise
 * reason for the log and a general message for the client. The file also builds the address over
 * which signatures are checked, which the API endpoint shares.
 */
#include "server/AuthEndpoint_internal.h"

#include "engine/base/Log.h"
#include "server/CleanText.h"
#include "server/PercentCodec_internal.h"
#include "server/RefusalLog.h"
#include "server/ServerAnswer_internal.h"

#include <cJSON.h>

namespace server {

namespace {

const char* const kFailureTitle = "Authentication failed";

// Longest accepted device header value, in bytes.
const size_t kMaxHeaderValue = 256;

// Accepts digits only, without sign or spaces. Nine digits at most keep the value, up to
// 999999999, within a 32-bit int.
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

bool readDevice(const HttpRequest& request, ServerStore::Device& device, std::string& problem) {
    // Only the two that must not be empty are required; the others read as "" when absent.
    struct Field {
        const char* header;
        std::string* value;
        bool required;
    };
    // X-uuid stands first, so when a later header is refused the device already has its identifier
    // for the log.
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
        // Counted before reading, because absent, repeated and present headers are treated
        // differently; an absent optional one leaves its field empty.
        size_t count = request.headerCount(field.header);
        if (count == 0) {
            if (field.required) {
                problem = std::string("missing header ") + field.header;
                return false;
            }
            continue;
        }
        if (count != 1) {
            problem = std::string("repeated header ") + field.header;
            return false;
        }
        *field.value = request.header(field.header);
        // The value is already stored when it is checked, so after a failure device.uuid may hold
        // malformed text; refuse passes it through forLog before logging.
        if (field.value->size() > kMaxHeaderValue || !isCleanText(*field.value)) {
            problem = std::string("malformed header ") + field.header;
            return false;
        }
    }
    // The table only demands that the header is present, so an empty value gets this far. An empty
    // X-osType is caught by isDecimal below.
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

HttpResponse refuse(const std::string& device, const std::string& reason, const char* message) {
    refusalLog().refused("/auth refused (device \"%s\"): %s", forLog(device).c_str(), reason.c_str());
    return answerStatus(2, kFailureTitle, message);
}

}  // namespace

std::string signedUrlOf(const HttpRequest& request) {
    std::string host = request.host;
    if (host.empty()) {
        bool v6 = request.localAddress.find(':') != std::string::npos;
        host = (v6 ? "[" + request.localAddress + "]" : request.localAddress) + ":" +
               std::to_string(request.localPort);
    }
    return "http://" + host + request.path;
}

HttpResponse AuthEndpoint::handle(const HttpRequest& request) const {
    ServerStore::Device device;
    std::string problem;
    if (!readDevice(request, device, problem)) {
        return refuse(device.uuid, problem, "The device information of the request is missing or malformed.");
    }
    std::map<std::string, std::string> form;
    if (!request.formFields(form)) {
        return refuse(device.uuid, "malformed form body", "The request could not be read.");
    }
    if (request.headerCount("Authorization") != 1) {
        return refuse(device.uuid, "no single Authorization header", "The request is not signed.");
    }
    // The authentication request is signed with the consumer credentials alone.
    auto onlyEmptyToken = [](const std::string& token, std::string& secret) {
        // An empty token has an empty secret, and a request that names any token is turned down,
        // since this endpoint is where tokens come from.
        secret.clear();
        return token.empty();
    };
    int64_t now = m_clock.now();
    OAuthVerifier::Parameters parameters;
    OAuthVerifier::Verdict verdict =
        m_verifier.verify(request.method, signedUrlOf(request), request.header("Authorization"), form,
                          onlyEmptyToken, now, parameters);
    if (verdict == OAuthVerifier::Verdict::kBadTimestamp) {
        return refuse(device.uuid, OAuthVerifier::describe(verdict),
                      "The clock of the device is far from the server's. Please check the date and time.");
    }
    if (verdict != OAuthVerifier::Verdict::kOk) {
        return refuse(device.uuid, OAuthVerifier::describe(verdict), "The request signature is not valid.");
    }
    // Recorded only for a verified request, but before the tokens are issued: if storing them
    // fails, the client needs a new nonce to try again.
    if (!m_store.rememberNonce(parameters.nonce, parameters.timestamp, now, m_verifier.windowSeconds())) {
        return refuse(device.uuid, "nonce already used", "The request was already received.");
    }
    std::string tokenKey;
    std::string tokenSecret;
    if (!m_store.issueToken(device, now, tokenKey, tokenSecret)) {
        return refuse(device.uuid, "tokens could not be stored",
                      "The server could not complete the request.");
    }
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "status", 0);
    cJSON_AddStringToObject(root, "token_key", tokenKey.c_str());
    cJSON_AddStringToObject(root, "token_secret", tokenSecret.c_str());
    // The printed text is a separate allocation and is null when printing fails, in which case the
    // client gets a bare status 2. It is freed only after the response has been built from it.
    char* text = cJSON_PrintUnformatted(root);
    HttpResponse response = answerJson(text ? text : "{\"status\":2}");
    cJSON_free(text);
    cJSON_Delete(root);
    return response;
}

}  // namespace server
