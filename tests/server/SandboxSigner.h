// Test support: proofs of purchase made the way the sandbox store makes them, with its private
// key (made by the build), or with a key of the test's own to forge them:
// - Android purchase data, signed SHA1withRSA, the signature in Base64;
// - signed tokens "<payload>.<signature>" (purchase tokens and Amazon receipt ids): the
//   payload Base64url JSON, the signature SHA1withRSA over the payload text in Base64url.
#pragma once

#include "engine/base/Config.h"
#include "tests/support/Digest.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <string>

namespace kestro_test {

inline std::string base64Url(const std::string& bytes) {
    std::string text = base64(bytes);
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    return text;
}

class SandboxSigner {
public:
    // The sandbox store's own key.
    SandboxSigner() {
        std::string path = engine::Config::getInstance().getPath("KESTRO_SANDBOX_STORE_PRIVATE_KEY");
        FILE* file = std::fopen(path.c_str(), "r");
        if (file) {
            m_key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
            std::fclose(file);
        }
    }
    // A key of its own: what a forger would sign with.
    static SandboxSigner forger() {
        SandboxSigner signer(nullptr);
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        if (context && EVP_PKEY_keygen_init(context) == 1 &&
            EVP_PKEY_CTX_set_rsa_keygen_bits(context, 2048) == 1) {
            EVP_PKEY_keygen(context, &signer.m_key);
        }
        EVP_PKEY_CTX_free(context);
        return signer;
    }
    ~SandboxSigner() { EVP_PKEY_free(m_key); }
    SandboxSigner(SandboxSigner&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    SandboxSigner(const SandboxSigner&) = delete;
    SandboxSigner& operator=(const SandboxSigner&) = delete;

    bool valid() const { return m_key != nullptr; }

    // The raw SHA1withRSA signature of `data`.
    std::string sign(const std::string& data) const {
        std::string signature(static_cast<size_t>(EVP_PKEY_get_size(m_key)), '\0');
        size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        bool good = EVP_DigestSignInit(context, nullptr, EVP_sha1(), nullptr, m_key) == 1 &&
                    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                   reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
        EVP_MD_CTX_free(context);
        signature.resize(good ? length : 0);
        return signature;
    }

    std::string signBase64(const std::string& data) const { return base64(sign(data)); }

    std::string token(const std::string& payloadJson) const {
        std::string payload = base64Url(payloadJson);
        return payload + "." + base64Url(sign(payload));
    }

    // A purchase token as the sandbox store makes it.
    std::string purchaseToken(const std::string& packageName, const std::string& productId,
                              const std::string& nonce) const {
        return token("{\"packageName\":\"" + packageName + "\",\"productId\":\"" + productId +
                     "\",\"nonce\":\"" + nonce + "\"}");
    }

    // An Amazon receipt id as the sandbox store makes it.
    std::string amazonReceipt(const std::string& userId, const std::string& sku,
                              const std::string& nonce) const {
        return token("{\"receiptId\":\"" + nonce + "\",\"userId\":\"" + userId + "\",\"sku\":\"" + sku +
                     "\",\"purchaseDate\":1700000000000}");
    }

private:
    explicit SandboxSigner(EVP_PKEY* key) : m_key(key) {}
    EVP_PKEY* m_key = nullptr;
};

// Purchase data as the sandbox store writes it.
inline std::string purchaseData(const std::string& packageName, const std::string& productId,
                                const std::string& token) {
    return "{\"orderId\":\"SANDBOX.1234567890123456\",\"packageName\":\"" + packageName +
           "\",\"productId\":\"" + productId +
           "\",\"purchaseTime\":1700000000000,\"purchaseState\":0,\"purchaseToken\":\"" + token + "\"}";
}

}  // namespace kestro_test
