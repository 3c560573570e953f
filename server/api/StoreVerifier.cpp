/*
 * Verifies RSA signatures over purchase texts with one public key loaded from a PEM file. Both
 * checks decode the Base64 signature and end in the same SHA-1 verification; the token check also
 * decodes and parses the payload, once its signature has held. loadPublicKey replaces the key that
 * the const checks read, so it must not run alongside them.
 */
#include "server/api/StoreVerifier.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace server {

namespace {

// Longest proof accepted; a 4096-bit signature in Base64 is under 700 characters.
const size_t kMaxProofLength = 8192;

int base64Value(char c, bool urlAlphabet) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == (urlAlphabet ? '-' : '+')) {
        return 62;
    }
    if (c == (urlAlphabet ? '_' : '/')) {
        return 63;
    }
    return -1;
}

// One verification context per call: the key itself is shared by every thread.
bool verifySha1Rsa(EVP_PKEY* key, std::string_view data, const std::string& signature) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // OpenSSL returns 1 only for a match, while 0 and negative values mean a mismatch or an error,
    // so each result is compared with 1 rather than tested for non-zero.
    bool good =
        context && EVP_DigestVerifyInit(context, nullptr, EVP_sha1(), nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    return good;
}

}  // namespace

bool decodeBase64(std::string_view text, bool urlAlphabet, std::string& out) {
    out.clear();
    size_t padding = 0;
    while (!text.empty() && text.back() == '=' && padding < 2) {
        text.remove_suffix(1);
        ++padding;
    }
    if ((!urlAlphabet || padding > 0) && (text.size() + padding) % 4 != 0) {
        return false;
    }
    // A single leftover character carries six bits, too few for a byte.
    if (text.size() % 4 == 1) {
        return false;
    }
    // Six bits enter per character and a byte leaves once eight are held. QQ is 16 and 16: twelve
    // bits give the byte 0x41 and leave four zero bits. QR leaves 0001 and is refused. Older bits
    // run off the top of the unsigned buffer without harm.
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = base64Value(c, urlAlphabet);
        if (value < 0) {
            return false;
        }
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // The unused low bits of the last character must be zero (one text per byte sequence).
    return (buffer & ((1u << bits) - 1)) == 0;
}

// Owns the OpenSSL key and keeps its type out of the header. Copying it would free the key twice,
// so it lives behind the unique_ptr.
struct StoreVerifier::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

StoreVerifier::StoreVerifier() = default;
StoreVerifier::~StoreVerifier() = default;

bool StoreVerifier::loadPublicKey(const std::string& path, std::string& error) {
    // Dropped first, so a failed reload leaves no key and the checks refuse everything.
    m_key.reset();
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        error = "cannot read the store's public key " + path;
        return false;
    }
    EVP_PKEY* key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key || EVP_PKEY_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        error = path + " is not an RSA public key in PEM form";
        return false;
    }
    m_key = std::make_unique<Key>();
    m_key->key = key;
    return true;
}

bool StoreVerifier::verify(std::string_view data, std::string_view signatureBase64) const {
    std::string signature;
    if (!m_key || signatureBase64.size() > kMaxProofLength ||
        !decodeBase64(signatureBase64, false, signature) || signature.empty()) {
        return false;
    }
    return verifySha1Rsa(m_key->key, data, signature);
}

bool StoreVerifier::verifyToken(std::string_view token, engine::JsonPtr& payload) const {
    // Cleared at the start, so each false result leaves the payload null.
    payload.reset();
    size_t dot = token.find('.');
    if (!m_key || token.size() > kMaxProofLength || dot == std::string_view::npos ||
        token.find('.', dot + 1) != std::string_view::npos) {
        return false;
    }
    std::string_view payloadText = token.substr(0, dot);
    std::string signature;
    std::string json;
    if (!decodeBase64(token.substr(dot + 1), true, signature) || signature.empty() ||
        !decodeBase64(payloadText, true, json)) {
        return false;
    }
    // The signature covers the encoded payload text, not the decoded JSON, and is checked before
    // the parser sees any of it.
    if (!verifySha1Rsa(m_key->key, payloadText, signature)) {
        return false;
    }
    payload.reset(engine::Json::parse(json));
    if (!payload || !payload->isObject()) {
        payload.reset();
        return false;
    }
    return true;
}

}  // namespace server
