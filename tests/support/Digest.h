// Test support: HMAC-SHA1 and Base64 with OpenSSL, to check the platform's digest and to sign
// requests independently of it.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace kestro_test {

inline std::string base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

inline std::string hmacSha1Base64(const std::string& key, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
    return base64(std::string(reinterpret_cast<const char*>(digest), length));
}

}  // namespace kestro_test
