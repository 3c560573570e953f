// Checks the proofs of purchase of the sandbox store against its RSA public key:
//
// - the Android form: the purchase data (the store's JSON text, exactly as it came) carries a
//   Base64 SHA1withRSA signature;
// - signed tokens: the sandbox's purchase tokens and Amazon receipt ids are
//   "<payload>.<signature>", the payload a Base64url JSON object and the signature a Base64url
//   SHA1withRSA signature over the payload's text. They stand for the store's own purchase
//   query, which is how a server confirms a token or receipt that comes without purchase data
//   (re-delivered purchases, the Amazon form).
//
// Thread-safe after loadPublicKey.
#pragma once

#include "engine/storage/Json.h"

#include <memory>
#include <string>
#include <string_view>

namespace server {

class StoreVerifier {
public:
    StoreVerifier();
    ~StoreVerifier();
    StoreVerifier(const StoreVerifier&) = delete;
    StoreVerifier& operator=(const StoreVerifier&) = delete;

    // Reads a PEM public key (SubjectPublicKeyInfo). False with a reason when it cannot be read;
    // without a key every proof is refused.
    bool loadPublicKey(const std::string& path, std::string& error);
    bool hasKey() const { return m_key != nullptr; }

    // True when `signatureBase64` (standard Base64) is the key's SHA1withRSA signature of `data`.
    bool verify(std::string_view data, std::string_view signatureBase64) const;

    // Checks a signed token and gives its payload object; false for anything else.
    bool verifyToken(std::string_view token, engine::JsonPtr& payload) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

// Base64 decoding, strict: the standard alphabet with "=" padding, or with `urlAlphabet` the
// URL alphabet ("-" and "_") with padding optional. False for any other character or length.
bool decodeBase64(std::string_view text, bool urlAlphabet, std::string& out);

}  // namespace server
