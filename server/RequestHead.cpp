/*
 * Walks the received bytes line by line and stops at the first empty line after the request line,
 * at the first fault, or when the bytes run out. Nothing is remembered between calls, so the
 * caller passes everything from the connection's first byte each time. Bytes after the closing
 * empty line are not examined.
 */
#include "server/RequestHead_internal.h"

namespace server {

namespace {

HeadCheck verdict(HeadCheck::Verdict kind, const char* reason, size_t length = 0) {
    HeadCheck check;
    check.verdict = kind;
    check.reason = reason;
    check.length = length;
    return check;
}

}  // namespace

HeadCheck checkRequestHead(std::string_view bytes, size_t maxHead, size_t maxHeaderLines) {
    size_t position = 0;
    size_t headerLines = 0;
    bool requestLineSeen = false;
    while (position < bytes.size()) {
        size_t lineStart = position;
        // One line: its bytes up to LF (or to the end of what has arrived).
        size_t end = lineStart;
        for (; end < bytes.size() && bytes[end] != '\n'; ++end) {
            unsigned char c = static_cast<unsigned char>(bytes[end]);
            if (c == '\r') {
                // A CR that is the last byte so far is left undecided, as its LF may still be on
                // the way.
                if (end + 1 < bytes.size() && bytes[end + 1] != '\n') {
                    return verdict(HeadCheck::Verdict::Malformed, "a CR without LF in the request head");
                }
            } else if (c == 0) {
                return verdict(HeadCheck::Verdict::Malformed, "a NUL in the request head");
            }
        }
        // Tested before Incomplete, so an endless line is refused too. With maxHead 10, an LF at
        // index 9 fits; ten bytes without one do not.
        if (end >= maxHead) {
            return verdict(HeadCheck::Verdict::TooLarge, "request head too long");
        }
        if (end == bytes.size()) {
            return verdict(HeadCheck::Verdict::Incomplete, "");
        }
        // The first condition keeps an LF at the line's start from looking at the byte before it.
        size_t contentEnd = end > lineStart && bytes[end - 1] == '\r' ? end - 1 : end;
        position = end + 1;
        if (contentEnd == lineStart) {
            if (requestLineSeen) {
                // The length includes any empty lines skipped before the request line.
                return verdict(HeadCheck::Verdict::Complete, "", position);
            }
            continue;  // an empty line before the request line
        }
        if (!requestLineSeen) {
            requestLineSeen = true;
            continue;
        }
        if (bytes[lineStart] == ' ' || bytes[lineStart] == '\t') {
            return verdict(HeadCheck::Verdict::Malformed, "a folded header line");
        }
        if (++headerLines > maxHeaderLines) {
            return verdict(HeadCheck::Verdict::TooLarge, "too many header lines");
        }
    }
    return verdict(HeadCheck::Verdict::Incomplete, "");
}

}  // namespace server
