// Percent-encoding as OAuth 1.0 signs it (RFC 3986 unreserved characters kept, every other
// byte as %XX with upper-case digits) and the decoding of form bodies and header values.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace server {

std::string percentEncode(std::string_view text);

// Decodes %XX escapes (either case of hex digits); with `plusIsSpace` (form bodies) a "+" is a
// blank. Returns false, leaving `out` unspecified, when a "%" is not followed by two hex digits.
bool percentDecode(std::string_view text, bool plusIsSpace, std::string& out);

// Splits an application/x-www-form-urlencoded body into decoded fields. Returns false for a
// malformed escape, a field without a name, or a name given twice (a signed request never
// repeats a field, and a repeated one could be read differently by the signature and the game).
bool parseFormBody(std::string_view body, std::map<std::string, std::string>& fields);

}  // namespace server
