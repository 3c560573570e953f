// The checks a request head (request line and header lines, up to the empty line) passes before
// the HTTP library reads it. The library keeps header texts as C strings, so a NUL inside a
// value would silently shorten it; and it reads a lone CR or a folded line differently from
// other parsers. Such heads are refused here, from the raw bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace server {

struct HeadCheck {
    enum class Verdict {
        Incomplete,  // no empty line yet, nothing wrong so far
        Complete,    // `length` bytes make a clean head
        Malformed,   // answer 400
        TooLarge,    // answer 431
    };
    Verdict verdict = Verdict::Incomplete;
    size_t length = 0;
    const char* reason = "";  // for the log
};

// Checks the first bytes received on a connection. Empty lines before the request line are
// skipped, as HTTP allows; lines end with LF or CRLF. Refused: a NUL, a CR not followed by LF,
// a header line starting with a blank (line folding), more than
// `maxHeaderLines` header lines, a head longer than `maxHead` bytes. Other control bytes pass:
// the library keeps them as they are, and each endpoint judges its own headers.
HeadCheck checkRequestHead(std::string_view bytes, size_t maxHead, size_t maxHeaderLines);

}  // namespace server
