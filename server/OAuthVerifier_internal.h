// Checks the OAuth 1.0 HMAC-SHA1 signature of a request exactly as the game writes it: the
// "Authorization: OAuth name=value,...,oauth_signature=..." header, the signature base string
// "POST&<encoded URL>&<encoded parameter string>" over the protocol parameters and the form
// fields, and the key "<encoded consumer secret>&<encoded token secret>". Also refuses
// timestamps outside the accepted window. Nonces are remembered by the caller (ServerStore),
// after the signature has been found valid, so that unsigned traffic cannot fill the table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace server {

class OAuthVerifier {
public:
    enum class Verdict {
        kOk,
        kMissingHeader,      // no Authorization header, or not of the "OAuth " kind
        kMalformedHeader,    // a pair without "=", a repeated name, a bad escape
        kMissingParameter,   // one of the protocol parameters is absent
        kUnknownConsumer,    // consumer key differs from the configured one
        kUnsupportedMethod,  // signature method other than HMAC-SHA1, version other than 1.0
        kUnknownToken,       // the token resolver does not know the token
        kBadTimestamp,       // not a decimal number of seconds, or outside the window
        kBadSignature,
    };

    // The protocol parameters of a verified (or at least parsed) request.
    struct Parameters {
        std::string consumerKey;
        std::string token;
        std::string nonce;
        int64_t timestamp = 0;
    };

    // Gives the secret of a token; returns false for an unknown token. The authentication
    // endpoint accepts only the empty token, whose secret is empty.
    using TokenResolver = std::function<bool(const std::string& token, std::string& secret)>;

    OAuthVerifier(std::string consumerKey, std::string consumerSecret, int64_t windowSeconds);

    // Verifies one request. `url` is the address the client signed (scheme, Host header and
    // path), `formFields` the decoded form fields. `now` is the server's clock in seconds.
    Verdict verify(const std::string& method, const std::string& url, const std::string& authorization,
                   const std::map<std::string, std::string>& formFields, const TokenResolver& resolveToken,
                   int64_t now, Parameters& parameters) const;

    int64_t windowSeconds() const { return m_windowSeconds; }

    // A short English text naming the verdict, for the server's log and failure answers.
    static const char* describe(Verdict verdict);

    // The text that is signed: method, URL and the "name=value&..." string of all parameters
    // in byte order of their names, each part percent-encoded, joined with "&".
    static std::string signatureBaseString(const std::string& method, const std::string& url,
                                           const std::map<std::string, std::string>& parameters);

private:
    std::string m_consumerKey;
    std::string m_consumerSecret;
    int64_t m_windowSeconds;
};

}  // namespace server
