/*
 * Wraps libcrypto calls in functions on standard strings and string views. The digest and the
 * random text both report a libcrypto failure as an empty string, which a caller has to check for.
 */
#include "server/ServerCrypto_internal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <vector>

namespace server {

std::string hmacSha1Base64(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &digestLength)) {
        return "";
    }
    // Base64 of n bytes takes 4 * ceil(n / 3) characters plus the NUL that EVP writes.
    unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    // The returned length leaves out the NUL; 20 digest bytes give 28 characters.
    int textLength = EVP_EncodeBlock(text, digest, static_cast<int>(digestLength));
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(textLength));
}

std::string randomAlphanumeric(size_t length) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // 248 = 4 * 62: bytes at or above it are dropped so that every character is equally likely.
    const unsigned kLimit = 248;
    std::string out;
    out.reserve(length);
    // Sixteen spare bytes make up for dropped ones: a 40-character text draws 56 bytes, and
    // another round follows only if more than 16 are dropped.
    std::vector<unsigned char> bytes(length + 16);
    while (out.size() < length) {
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            return "";
        }
        for (unsigned char byte : bytes) {
            if (byte < kLimit && out.size() < length) {
                out.push_back(kAlphabet[byte % 62]);
            }
        }
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // An empty view may hold a null pointer, so it never reaches CRYPTO_memcmp.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
