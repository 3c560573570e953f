// The digests and random texts of the reference server, over OpenSSL's libcrypto.
// Every function is thread-safe: the server answers on several threads at once.
#pragma once

#include <string>
#include <string_view>

namespace server {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of the 20-byte HMAC-SHA1
// digest of `data` under `key`.
std::string hmacSha1Base64(std::string_view key, std::string_view data);

// `length` characters drawn uniformly from ASCII letters and digits with the operating system's
// random generator; "" only when that generator fails.
std::string randomAlphanumeric(size_t length);

// Compares two texts in time that depends only on their lengths, so that a remote caller
// cannot find a secret or a signature byte by byte.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace server
