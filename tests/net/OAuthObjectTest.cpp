/*
 * Tests OAuth 1.0 request signing from the bottom up: percent-encoding and random strings first,
 * then the protocol parameters, the base string, the signing key and the finished header.
 * makeSigner fixes the credentials and the URL, which leaves the nonce and the timestamp as the
 * values that change between runs. Tests that check a signature take those two from the header
 * through pairsOf, or keep the parameter map that was signed, then rebuild the base string and
 * compare with the digest helper's result. generateOAuthParam has to run before
 * generateAuthorizationText, which takes its map as input.
 */
#include "tests/support/NetFixture.h"

#include "engine/base/Config.h"
#include "net/KROAuthObject.h"
#include "tests/support/Digest.h"

#include <ctime>
#include <set>

using kestro::KROAuthObject;

namespace {

class OAuthObjectTest : public NetFixture {};

// Splits "OAuth a=1,b=2,oauth_signature=x" into its pairs, in order.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& header) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Drops the six characters of "OAuth "; a header shorter than that makes substr throw.
    std::string rest = header.substr(6);
    size_t start = 0;
    // With `<=`, an empty piece after a trailing comma still gives a pair. For "a=1,b=2" (size 7)
    // start goes 0, 4, 8 and the loop ends.
    while (start <= rest.size()) {
        size_t end = rest.find(',', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        std::string pair = rest.substr(start, end - start);
        size_t equals = pair.find('=');
        // Splits at the first '=' alone, so the '=' that pads a Base64 signature stays in the
        // value. Without any '=' the whole piece becomes the name.
        pairs.emplace_back(pair.substr(0, equals),
                           equals == std::string::npos ? "" : pair.substr(equals + 1));
        start = end + 1;
    }
    return pairs;
}

// Sets no token, so oauth_token is empty and the signing key ends in a bare '&' unless a test adds
// one.
KROAuthObject makeSigner() {
    KROAuthObject oauth;
    oauth.setConsumerKey("k3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3");
    oauth.setConsumerSecret("s3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3t");
    oauth.setUrl("http://127.0.0.1:18080/auth");
    return oauth;
}

}  // namespace

TEST(UrlEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The NUL case needs its explicit length, as a plain literal would end at the first zero byte
    // and test the empty string again. "\xff" is not valid UTF-8 and shows that encoding goes byte
    // by byte.
    const Case cases[] = {
        {"AZaz09", "AZaz09"},
        {"-._~", "-._~"},
        {" ", "%20"},
        {"+", "%2B"},
        {"=&", "%3D%26"},
        {"%", "%25"},
        {"\n", "%0A"},
        {"\xe3\x81\x82", "%E3%81%82"},
        {"\xff", "%FF"},
        {std::string("\0", 1), "%00"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestro::urlencode_rfc3986(c.in), c.out) << c.in;
    }
}

TEST(RandomString, UsesLettersAndDigitsAndDiffers) {
    std::string first = kestro::CreateRondomString(40);
    std::string second = kestro::CreateRondomString(40);
    EXPECT_EQ(first.size(), 40u);
    EXPECT_NE(first, second);
    for (char c : first + second) {
        // isalnum is undefined for negative values, which a plain char can hold.
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << c;
    }
    EXPECT_EQ(kestro::CreateRondomString(0), "");
}

TEST_F(OAuthObjectTest, ProtocolParametersAreTheSixOfOAuth) {
    KROAuthObject oauth = makeSigner();
    // Taken before the call as the lower bound; the two seconds allowed above it absorb a clock
    // tick in between.
    long before = static_cast<long>(std::time(nullptr));
    KROAuthObject::ParamMap param = oauth.generateOAuthParam();
    ASSERT_EQ(param.size(), 6u);
    EXPECT_EQ(param["oauth_consumer_key"], "k3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3");
    EXPECT_EQ(param["oauth_token"], "");
    EXPECT_EQ(param["oauth_signature_method"], "HMAC-SHA1");
    EXPECT_EQ(param["oauth_version"], "1.0");
    EXPECT_EQ(param["oauth_nonce"], oauth.getNonce());
    EXPECT_EQ(param["oauth_nonce"].size(), 40u);
    EXPECT_EQ(param["oauth_timestamp"], std::to_string(oauth.getTimestamp()));
    EXPECT_GE(oauth.getTimestamp(), before);
    EXPECT_LE(oauth.getTimestamp(), before + 2);

    // Many requests within one second: every nonce differs.
    std::set<std::string> nonces;
    // The set drops duplicates, so a size of 200 means that no nonce came twice.
    for (int i = 0; i < 200; ++i) {
        nonces.insert(oauth.generateOAuthParam()["oauth_nonce"]);
    }
    EXPECT_EQ(nonces.size(), 200u);
}

TEST_F(OAuthObjectTest, AuthenticationHeaderHasTheExpectedShape) {
    KROAuthObject oauth = makeSigner();
    std::string header = oauth.generateAuthorizationText(oauth.generateOAuthParam(), {{"X-uuid", "u"}}, {});
    EXPECT_EQ(header.rfind("OAuth oauth_consumer_key=", 0), 0u);
    EXPECT_NE(header.find(",oauth_token=,"), std::string::npos);
    EXPECT_EQ(header.find('"'), std::string::npos);
    // Searching from index 6 skips the one permitted space, the one after "OAuth"; pairs are
    // joined by a bare comma.
    EXPECT_EQ(header.find(' ', 6), std::string::npos);
    std::vector<std::pair<std::string, std::string>> pairs = pairsOf(header);
    std::vector<std::string> names;
    for (const auto& pair : pairs) {
        names.push_back(pair.first);
    }
    // The six parameters are sorted and the signature is appended last; sorted in, it would stand
    // before oauth_signature_method. X-uuid adds no pair. The indices 0, 1 and 3 used below depend
    // on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"oauth_consumer_key", "oauth_nonce", "oauth_signature_method",
                                               "oauth_timestamp", "oauth_token", "oauth_version",
                                               "oauth_signature"}));
    // The signature is the HMAC-SHA1 of the base string under "secret&", in standard Base64.
    std::string base = "POST&http%3A%2F%2F127.0.0.1%3A18080%2Fauth&" +
                       kestro::urlencode_rfc3986(
                           "oauth_consumer_key=" + pairs[0].second + "&oauth_nonce=" + pairs[1].second +
                           "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=" + pairs[3].second +
                           "&oauth_token=&oauth_version=1.0");
    EXPECT_EQ(pairs.back().second,
              kestro_test::hmacSha1Base64("s3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3t&", base));
    // HMAC-SHA1 gives 20 bytes: 18 of them make 24 characters, and the last two make four more
    // with one '='.
    EXPECT_EQ(pairs.back().second.size(), 28u);
}

TEST_F(OAuthObjectTest, FormFieldsAreEncodedTwiceInTheBaseString) {
    KROAuthObject oauth = makeSigner();
    // Stored percent-encoded by the transport, as a request list would be.
    KROAuthObject::ParamMap form = {{"requestList", kestro::urlencode_rfc3986("a=b&c d~")}};
    KROAuthObject::ParamMap signing = form;
    KROAuthObject::ParamMap protocol = oauth.generateOAuthParam();
    signing.insert(protocol.begin(), protocol.end());
    std::string params = oauth.normalized_param(signing);
    // Every protocol parameter sorts before the form field.
    EXPECT_EQ(params.find("oauth_consumer_key="), 0u);
    EXPECT_LT(params.find("&oauth_version=1.0&"), params.find("requestList="));
    std::string base = oauth.signature_base_string("POST", oauth.normalized_uri(oauth.getUrl()), params);
    // The value is stored as a%3Db%26c%20d~, and the base string encodes each '%' again as %25,
    // giving a%253Db%2526c%2520d~. The '=' after the name is encoded once, as %3D.
    EXPECT_NE(base.find("requestList%3Da%253Db%2526c%2520d~"), std::string::npos) << base;
    EXPECT_EQ(base.rfind("POST&http%3A%2F%2F127.0.0.1%3A18080%2Fauth&", 0), 0u);

    // A protocol parameter wins over a form field of the same name.
    KROAuthObject::ParamMap clash = {{"oauth_version", "9.9"}};
    std::string header = oauth.generateAuthorizationText(protocol, {}, clash);
    EXPECT_NE(header.find("oauth_version=1.0,"), std::string::npos);
}

TEST_F(OAuthObjectTest, SigningKeyJoinsTheEncodedSecrets) {
    KROAuthObject oauth = makeSigner();
    EXPECT_EQ(oauth.generate_signature_key("cs", ""), "cs&");
    // Each secret is encoded before the two are joined, so the only bare '&' in the key is the
    // separator.
    EXPECT_EQ(oauth.generate_signature_key("c&s", "t s"), "c%26s&t%20s");
    // The URI comes back exactly as given, with its letter case, port and query.
    EXPECT_EQ(oauth.normalized_uri("HTTP://Host:80/Path?q"), "HTTP://Host:80/Path?q");
    // With a token, the token goes into the header and its secret into the key.
    oauth.setToken("tok");
    oauth.setTokenSecret("tsec");
    KROAuthObject::ParamMap protocol = oauth.generateOAuthParam();
    std::string header = oauth.generateAuthorizationText(protocol, {}, {});
    EXPECT_NE(header.find(",oauth_token=tok,"), std::string::npos);
    // Uses the same map that was signed above, since another generateOAuthParam call would draw a
    // new nonce and the signatures would differ.
    std::string base = oauth.signature_base_string("POST", oauth.getUrl(), oauth.normalized_param(protocol));
    EXPECT_EQ(pairsOf(header).back().second,
              kestro_test::hmacSha1Base64("s3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3ts3cr3t&tsec", base));
}

TEST_F(OAuthObjectTest, ConsumerCredentialsComeFromTheSettings) {
    KROAuthObject oauth;
    oauth.setConsumerFromSettings();
    EXPECT_EQ(oauth.getConsumerKey(), engine::Config::getInstance().get("KESTRO_OAUTH_CONSUMER_KEY"));
    // Without this check, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(oauth.getConsumerKey().empty());
    EXPECT_EQ(oauth.getHttpMethod(), "POST");
}
