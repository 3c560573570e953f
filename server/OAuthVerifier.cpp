/*
 * Turns an Authorization header into a map of decoded parameters, puts it through a series of
 * checks and finally recomputes the signature to compare it with the one sent. The checks run in a
 * fixed order and the first that fails decides the verdict; the token lookup and the HMAC come
 * last. The header's parameters and the form fields meet in one sorted map, from which the signed
 * text is built. Verifying changes no member, so what a call learns leaves only through its
 * verdict and the caller's output structure.
 */
#include "server/OAuthVerifier_internal.h"

#include "server/PercentCodec_internal.h"
#include "server/ServerCrypto_internal.h"

#include <string_view>

namespace server {

namespace {

// The result is a view into the caller's text, not a copy. A text of nothing but blanks comes back
// empty, which parseHeader skips.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads "OAuth a=b,c=d,...". Values may be quoted and percent-encoded (as other OAuth clients
// write them) or bare (as the game writes them); a "+" in a bare Base64 signature stays a "+".
OAuthVerifier::Verdict parseHeader(const std::string& header, std::map<std::string, std::string>& out) {
    static const std::string_view kScheme = "OAuth ";
    if (header.size() < kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) {
        return OAuthVerifier::Verdict::kMissingHeader;
    }
    std::string_view rest = std::string_view(header).substr(kScheme.size());
    size_t start = 0;
    // The bound is inclusive so that text ending in a comma gives one last empty pair; after the
    // last pair, start is size + 1 and the loop ends. The split ignores quotes, so a comma
    // belonging to a value has to arrive as %2C.
    while (start <= rest.size()) {
        size_t end = rest.find(',', start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        std::string_view pair = trimBlanks(rest.substr(start, end - start));
        start = end + 1;
        if (pair.empty()) {
            continue;
        }
        // The first "=" separates name and value, so Base64 padding stays in the value:
        // "oauth_signature=abc=" gives "abc=".
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            return OAuthVerifier::Verdict::kMalformedHeader;
        }
        std::string_view rawValue = pair.substr(equals + 1);
        // The size check keeps a single quote character from counting as both the opening and the
        // closing one.
        if (rawValue.size() >= 2 && rawValue.front() == '"' && rawValue.back() == '"') {
            rawValue = rawValue.substr(1, rawValue.size() - 2);
        }
        std::string name;
        std::string value;
        // Decoding comes after the splitting, so an escaped "," or "=" ends up as plain data and
        // is never taken for a separator.
        if (!percentDecode(pair.substr(0, equals), false, name) || !percentDecode(rawValue, false, value)) {
            return OAuthVerifier::Verdict::kMalformedHeader;
        }
        // Skipped before the insertion below, so it reaches neither the signing map nor the test
        // for repeated names.
        if (name == "realm") {
            continue;  // not signed
        }
        if (!out.emplace(std::move(name), std::move(value)).second) {
            return OAuthVerifier::Verdict::kMalformedHeader;
        }
    }
    return OAuthVerifier::Verdict::kOk;
}

// Accepts digits only: a sign, a blank or a decimal point fails. "170" builds up as 1, 17, 170.
// `out` is written only on success.
bool parseSeconds(const std::string& text, int64_t& out) {
    // Ten digits cover every time until the year 2286; more would only overflow.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

// The window applies in both directions from the server's clock. Zero accepts only the current
// second, and a negative value would refuse every timestamp.
OAuthVerifier::OAuthVerifier(std::string consumerKey, std::string consumerSecret, int64_t windowSeconds)
    : m_consumerKey(std::move(consumerKey)),
      m_consumerSecret(std::move(consumerSecret)),
      m_windowSeconds(windowSeconds) {}

// `parameters` is filled before the signature is checked, so its contents are proved only when the
// verdict is kOk. A header that cannot be parsed or lacks a parameter leaves it untouched.
OAuthVerifier::Verdict OAuthVerifier::verify(const std::string& method, const std::string& url,
                                             const std::string& authorization,
                                             const std::map<std::string, std::string>& formFields,
                                             const TokenResolver& resolveToken, int64_t now,
                                             Parameters& parameters) const {
    std::map<std::string, std::string> protocol;
    Verdict parsed = parseHeader(authorization, protocol);
    if (parsed != Verdict::kOk) {
        return parsed;
    }
    // Presence has to be settled before the operator[] lookups below: those would insert an absent
    // name with an empty value, and that entry would then be signed. An empty oauth_token passes
    // here, because only the nonce and the signature must also be non-empty.
    for (const char* name : {"oauth_consumer_key", "oauth_token", "oauth_signature_method", "oauth_timestamp",
                             "oauth_nonce", "oauth_signature"}) {
        if (protocol.count(name) == 0) {
            return Verdict::kMissingParameter;
        }
    }
    if (protocol["oauth_nonce"].empty() || protocol["oauth_signature"].empty()) {
        return Verdict::kMissingParameter;
    }
    parameters.consumerKey = protocol["oauth_consumer_key"];
    parameters.token = protocol["oauth_token"];
    parameters.nonce = protocol["oauth_nonce"];
    if (!constantTimeEquals(parameters.consumerKey, m_consumerKey)) {
        return Verdict::kUnknownConsumer;
    }
    if (protocol["oauth_signature_method"] != "HMAC-SHA1") {
        return Verdict::kUnsupportedMethod;
    }
    // The version is optional. It is looked up with find() so that an absent one is not added to
    // the map and thereby to the signed text.
    auto version = protocol.find("oauth_version");
    if (version != protocol.end() && version->second != "1.0") {
        return Verdict::kUnsupportedMethod;
    }
    if (!parseSeconds(protocol["oauth_timestamp"], parameters.timestamp)) {
        return Verdict::kBadTimestamp;
    }
    int64_t skew = parameters.timestamp - now;
    // Both edges are accepted: with a window of 300 and a clock at 1000, timestamps 700 to 1300
    // pass and 699 does not.
    if (skew > m_windowSeconds || skew < -m_windowSeconds) {
        return Verdict::kBadTimestamp;
    }
    std::string tokenSecret;
    // The token's secret is half of the signing key, so the resolver has to run on a token the
    // signature has not yet confirmed.
    if (!resolveToken(parameters.token, tokenSecret)) {
        return Verdict::kUnknownToken;
    }

    // Form fields first, then the protocol parameters, so that a protocol parameter wins over
    // a form field of the same name, as the client builds its signing map.
    std::string signature = protocol["oauth_signature"];
    protocol.erase("oauth_signature");
    std::map<std::string, std::string> signing;
    for (const auto& [name, value] : formFields) {
        // The form fields arrive decoded and are encoded again here, whatever spelling the body
        // used: a blank sent as "+" is signed as %20. The map sorts by these encoded names.
        signing[percentEncode(name)] = percentEncode(value);
    }
    for (const auto& [name, value] : protocol) {
        signing[name] = value;
    }
    // Encoding each secret keeps the "&" between them unambiguous: "a&b" with an empty token
    // secret gives "a%26b&".
    std::string key = percentEncode(m_consumerSecret) + "&" + percentEncode(tokenSecret);
    std::string expected = hmacSha1Base64(key, signatureBaseString(method, url, signing));
    // A SHA-1 digest in Base64 is 28 characters long, so an empty text is no digest and is refused
    // before the comparison.
    if (expected.empty() || !constantTimeEquals(expected, signature)) {
        return Verdict::kBadSignature;
    }
    return Verdict::kOk;
}

// Joins names and values as given, so the caller encodes them where needed, and then encodes the
// joined text as a whole. An escape already in a value is thus escaped again: "POST", "/p" and {a:
// "1", b: "x%20y"} give "POST&%2Fp&a%3D1%26b%3Dx%2520y".
std::string OAuthVerifier::signatureBaseString(const std::string& method, const std::string& url,
                                               const std::map<std::string, std::string>& parameters) {
    std::string joined;
    for (const auto& [name, value] : parameters) {
        if (!joined.empty()) {
            joined += '&';
        }
        joined += name;
        joined += '=';
        joined += value;
    }
    return percentEncode(method) + "&" + percentEncode(url) + "&" + percentEncode(joined);
}

// Returns string literals, which the caller need not copy or free. The line after the switch
// covers a value outside the enumeration.
const char* OAuthVerifier::describe(Verdict verdict) {
    switch (verdict) {
        case Verdict::kOk:
            return "verified";
        case Verdict::kMissingHeader:
            return "no OAuth Authorization header";
        case Verdict::kMalformedHeader:
            return "malformed Authorization header";
        case Verdict::kMissingParameter:
            return "missing OAuth parameter";
        case Verdict::kUnknownConsumer:
            return "unknown consumer key";
        case Verdict::kUnsupportedMethod:
            return "unsupported signature method or version";
        case Verdict::kUnknownToken:
            return "unknown token";
        case Verdict::kBadTimestamp:
            return "timestamp outside the accepted window";
        case Verdict::kBadSignature:
            return "signature does not match";
    }
    return "unknown";
}

}  // namespace server
