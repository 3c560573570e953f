#pragma once

#include <string>

// The digest plug-in. Main thread only.
class KRCrypto {
public:
    // Standard Base64 of HMAC-SHA1(key, data); "" when the plug-in is missing or fails.
    static std::string hmac_sha1_base64(const std::string& key, const std::string& data);
};
