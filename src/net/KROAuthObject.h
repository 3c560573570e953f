#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kestro {

// Percent-encoding of OAuth 1.0 (RFC 3986): letters, digits and "-._~" are kept; every other
// byte becomes "%" and two upper-case hex digits (a blank is %20, never "+").
std::string urlencode_rfc3986(const std::string& text);

// "name=value" for every entry in map order, joined with "&", names and values unchanged (the
// request body of the transport and the parameter string of the signature).
std::string joinParams(const std::map<std::string, std::string>& params);

// `length` characters drawn from lower-case letters, upper-case letters and digits with the C
// library's lrand48. The generator is seeded once per process from the system's random source,
// so that two launches never repeat each other's nonces.
std::string CreateRondomString(int length);

// The OAuth 1.0 credentials of the game and the signing of one request: protocol parameters
// (consumer key, token, "HMAC-SHA1", timestamp, nonce, "1.0"), the signature base string over
// the protocol parameters and the form fields, and the text of the Authorization header
//   OAuth oauth_consumer_key=...,oauth_nonce=...,oauth_signature_method=HMAC-SHA1,
//   oauth_timestamp=...,oauth_token=...,oauth_version=1.0,oauth_signature=<Base64>
// (one line, values neither quoted nor encoded). The digest is computed by the platform's
// crypto plug-in (KRCrypto); without it the signature is empty.
//
// The consumer secret and the token secret are never written anywhere by this class.
// Main thread only.
class KROAuthObject {
public:
    using ParamMap = std::map<std::string, std::string>;

    KROAuthObject();
    virtual ~KROAuthObject();

    // Takes the consumer key and secret from the settings of the build
    // (KESTRO_OAUTH_CONSUMER_KEY, KESTRO_OAUTH_CONSUMER_SECRET).
    void setConsumerFromSettings();
    void setConsumerKey(const std::string& key) { m_consumerKey = key; }
    void setConsumerSecret(const std::string& secret) { m_consumerSecret = secret; }
    void setHttpMethod(const std::string& method) { m_httpMethod = method; }
    void setUrl(const std::string& url) { m_url = url; }
    void setToken(const std::string& token) { m_token = token; }
    void setTokenSecret(const std::string& secret) { m_tokenSecret = secret; }
    const std::string& getConsumerKey() const { return m_consumerKey; }
    const std::string& getHttpMethod() const { return m_httpMethod; }
    const std::string& getUrl() const { return m_url; }
    const std::string& getToken() const { return m_token; }
    bool hasTokenSecret() const { return !m_tokenSecret.empty(); }

    // The clock of the timestamps, in seconds since 1970; tests set their own. An empty function
    // restores the system clock.
    void setTimeSource(std::function<long long()> now) { m_now = std::move(now); }

    // The six protocol parameters of a new request; records its nonce and timestamp.
    ParamMap generateOAuthParam();
    // The nonce and timestamp of the last generated parameters.
    const std::string& getNonce() const { return m_nonce; }
    int32_t getTimestamp() const { return m_timestamp; }

    // The Authorization header value for the protocol parameters and the form fields (already
    // percent-encoded, as the transport stores them). `headerParam` is accepted and ignored:
    // headers are not signed.
    std::string generateAuthorizationText(const ParamMap& oauthParam, const ParamMap& headerParam,
                                          const ParamMap& postParam);

    std::string urlencode_rfc3986(const std::string& text) const { return kestro::urlencode_rfc3986(text); }
    // Encoded consumer secret, "&", encoded token secret.
    std::string generate_signature_key(const std::string& consumerSecret,
                                       const std::string& tokenSecret) const;
    // Encoded method, "&", encoded URL, "&", encoded parameter string.
    std::string signature_base_string(const std::string& method, const std::string& url,
                                      const std::string& param) const;
    // The URL unchanged.
    std::string normalized_uri(const std::string& url) const { return url; }
    // "name=value" pairs in byte order of the names, joined with "&", written unchanged.
    std::string normalized_param(const ParamMap& param) const;
    // Base64 HMAC-SHA1 through the crypto plug-in; "" when it is missing.
    std::string oauth_signature_HMAC_SHA1(const std::string& key, const std::string& text) const;

private:
    void _clear();

    std::string m_consumerKey;
    std::string m_consumerSecret;
    std::string m_httpMethod;
    std::string m_url;
    std::string m_token;
    std::string m_tokenSecret;
    std::string m_nonce;
    int32_t m_timestamp;
    std::function<long long()> m_now;
};

}  // namespace kestro
