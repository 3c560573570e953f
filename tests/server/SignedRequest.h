// Test support for the server tests: an authentication request signed the way the game signs
// it, computed here with OpenSSL so that every part can be spoiled on purpose.
#pragma once

#include "engine/base/Config.h"
#include "tests/support/Digest.h"

#include <openssl/rand.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace kestro_test {

// Builds an OAuth 1.0 request signed with HMAC-SHA1 from plain fields that a test may change at
// will. Nothing is cached: body(), signature() and headers() work from the fields as they are at
// the call, so changes belong before headers(), and a change to the form afterwards leaves body
// and signature apart. The nonce and timestamp are fixed at construction, so one object sent twice
// repeats its nonce.
inline std::string encode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be invalid for isalnum and would index kHex
    // wrongly. For example '{' is 0x7B and becomes %7B.
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

inline std::string randomNonce() {
    unsigned char bytes[20];
    RAND_bytes(bytes, sizeof(bytes));
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (unsigned char b : bytes) {
        // Each byte gives two characters, so 20 bytes make 40. The pair keeps the whole byte: 200
        // gives 200 % 62 = 14, 'o', and 200 / 62 = 3, 'd'.
        out += kAlphabet[b % 62];
        out += kAlphabet[(b / 62) % 62];
    }
    return out;
}

struct SignedRequest {
    std::string url;
    // Sent as headers but not part of the signature, which covers the form and the protocol
    // fields.
    std::map<std::string, std::string> device = {
        {"X-uuid", "device-0001"},
        {"X-guid", "guid-0001"},
        {"X-countryCode", "JP"},
        {"X-appVersion", "1.0.0"},
        {"X-packageName", "org.kestro.novel"},
        {"X-deviceName", "Test Phone"},
        {"X-osVersion", "Linux 6"},
        {"X-osType", "1"},
    };
    std::map<std::string, std::string> protocol;
    std::map<std::string, std::string> form;  // decoded; sent and signed percent-encoded
    std::string consumerSecret = engine::Config::getInstance().get("KESTRO_OAUTH_CONSUMER_SECRET");
    // Empty until a token was issued; the signing key then ends in a bare "&".
    std::string tokenSecret;
    // Set to sign something other than what is sent.
    std::string signedUrlOverride;

    explicit SignedRequest(std::string endpoint) : url(std::move(endpoint)) {
        protocol = {
            {"oauth_consumer_key", engine::Config::getInstance().get("KESTRO_OAUTH_CONSUMER_KEY")},
            {"oauth_nonce", randomNonce()},
            {"oauth_signature_method", "HMAC-SHA1"},
            {"oauth_timestamp", std::to_string(std::time(nullptr))},
            {"oauth_token", ""},
            {"oauth_version", "1.0"},
        };
    }

    std::string body() const {
        std::string out;
        for (const auto& [name, value] : form) {
            out += (out.empty() ? "" : "&") + name + "=" + encode(value);
        }
        return out;
    }

    std::string signature() const {
        // Form and protocol fields share one map because the signed parameters must be sorted by
        // name across both.
        std::map<std::string, std::string> signing;
        for (const auto& [name, value] : form) {
            signing[name] = encode(value);
        }
        for (const auto& [name, value] : protocol) {
            signing[name] = value;
        }
        std::string params;
        for (const auto& [name, value] : signing) {
            params += (params.empty() ? "" : "&") + name + "=" + value;
        }
        // The values are encoded a second time here as part of the whole parameter text: a form
        // value "{" is %7B in params and %257B in the base.
        std::string base =
            "POST&" + encode(signedUrlOverride.empty() ? url : signedUrlOverride) + "&" + encode(params);
        return hmacSha1Base64(encode(consumerSecret) + "&" + encode(tokenSecret), base);
    }

    std::string authorization(const std::string& signatureText) const {
        std::string text = "OAuth ";
        for (const auto& [name, value] : protocol) {
            text += name + "=" + value + ",";
        }
        return text + "oauth_signature=" + signatureText;
    }

    std::vector<std::string> headers() const { return headersWith(authorization(signature())); }

    // Takes the finished Authorization text, so a test can send a spoiled one beside good device
    // headers.
    std::vector<std::string> headersWith(const std::string& authorizationText) const {
        std::vector<std::string> out;
        for (const auto& [name, value] : device) {
            out.push_back(name + ": " + value);
        }
        out.push_back("Authorization: " + authorizationText);
        return out;
    }
};

}  // namespace kestro_test
