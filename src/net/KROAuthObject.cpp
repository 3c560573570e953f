/*
 * Signs one request at a time with OAuth 1.0. The URL, method and credentials are set first;
 * generateOAuthParam then makes a fresh timestamp and nonce, and generateAuthorizationText merges
 * that map with the form fields, signs the result and writes the header text. Both steps must use
 * the same map, because another call of generateOAuthParam draws a new nonce. The free functions
 * encode and join text, and the transport uses them for its body too.
 */
#include "net/KROAuthObject.h"

#include "engine/base/Config.h"
#include "platform/KRCrypto.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>

namespace kestro {

std::string urlencode_rfc3986(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Unsigned, because a negative char would give a wrong table index after the shift. Byte
        // 0xC3 takes kHex[12] and kHex[3] and becomes "%C3".
        unsigned char c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string joinParams(const std::map<std::string, std::string>& params) {
    std::string out;
    bool first = true;
    for (const auto& [name, value] : params) {
        // The separator goes before each entry except the first: a = 1 and b = 2 give "a=1&b=2",
        // and an empty map gives "".
        if (!first) {
            out += '&';
        }
        first = false;
        out += name;
        out += '=';
        out += value;
    }
    return out;
}

std::string CreateRondomString(int length) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Unseeded, lrand48 gives the same sequence at every launch, and the server would refuse the
    // first requests of a new launch as replayed nonces.
    static std::once_flag seeded;
    std::call_once(seeded, [] { srand48(static_cast<long>(std::random_device()())); });
    std::string out;
    for (int i = 0; i < length; ++i) {
        // lrand48 is never negative, so the index stays within 0 to 61, the 26 + 26 + 10
        // characters before the terminator.
        out.push_back(kAlphabet[lrand48() % 62]);
    }
    return out;
}

KROAuthObject::KROAuthObject() : m_httpMethod("POST"), m_timestamp(0) {
    _clear();
}

KROAuthObject::~KROAuthObject() = default;

// Forgets the token pair only; the consumer credentials and the HTTP method stay.
void KROAuthObject::_clear() {
    m_token.clear();
    m_tokenSecret.clear();
}

void KROAuthObject::setConsumerFromSettings() {
    const engine::Config& config = engine::Config::getInstance();
    m_consumerKey = config.get("KESTRO_OAUTH_CONSUMER_KEY");
    m_consumerSecret = config.get("KESTRO_OAUTH_CONSUMER_SECRET");
}

KROAuthObject::ParamMap KROAuthObject::generateOAuthParam() {
    m_timestamp = static_cast<int32_t>(m_now ? m_now() : static_cast<long long>(std::time(nullptr)));
    m_nonce = CreateRondomString(40);
    ParamMap param;
    param["oauth_consumer_key"] = m_consumerKey;
    param["oauth_token"] = m_token;
    param["oauth_signature_method"] = "HMAC-SHA1";
    param["oauth_timestamp"] = std::to_string(m_timestamp);
    param["oauth_nonce"] = m_nonce;
    param["oauth_version"] = "1.0";
    return param;
}

std::string KROAuthObject::generateAuthorizationText(const ParamMap& oauthParam,
                                                     const ParamMap& /*headerParam*/,
                                                     const ParamMap& postParam) {
    // Protocol parameters replace form fields of the same name.
    ParamMap signing = postParam;
    // The map keeps the merged names in byte order, as the signature needs: a form field "data"
    // lands before "oauth_nonce" without a separate sort.
    for (const auto& [name, value] : oauthParam) {
        signing[name] = value;
    }
    std::string text = "OAuth ";
    for (const auto& [name, value] : oauthParam) {
        text += name;
        text += '=';
        text += value;
        // Each entry ends with a comma, so the signature can follow directly. It is not in the
        // signed map because it is computed from it.
        text += ',';
    }
    std::string key = generate_signature_key(m_consumerSecret, m_tokenSecret);
    std::string base = signature_base_string(m_httpMethod, normalized_uri(m_url), normalized_param(signing));
    text += "oauth_signature=";
    text += oauth_signature_HMAC_SHA1(key, base);
    return text;
}

std::string KROAuthObject::generate_signature_key(const std::string& consumerSecret,
                                                  const std::string& tokenSecret) const {
    // The "&" stays even when the token secret is empty: "ab" and "" give "ab&".
    return kestro::urlencode_rfc3986(consumerSecret) + "&" + kestro::urlencode_rfc3986(tokenSecret);
}

std::string KROAuthObject::signature_base_string(const std::string& method, const std::string& url,
                                                 const std::string& param) const {
    // Encoding each part leaves exactly two plain "&" in the result: "a=1&b=2" becomes
    // "a%3D1%26b%3D2". Form values arrive encoded and are encoded a second time, as OAuth 1.0
    // requires: a blank is "%20" in the parameter string and "%2520" here.
    return kestro::urlencode_rfc3986(method) + "&" + kestro::urlencode_rfc3986(url) + "&" +
           kestro::urlencode_rfc3986(param);
}

std::string KROAuthObject::normalized_param(const ParamMap& param) const {
    return joinParams(param);
}

std::string KROAuthObject::oauth_signature_HMAC_SHA1(const std::string& key, const std::string& text) const {
    return KRCrypto::hmac_sha1_base64(key, text);
}

}  // namespace kestro
