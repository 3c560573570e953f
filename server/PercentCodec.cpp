/*
 * Converts between raw bytes and %XX text, and builds the form parser on top of the decoder. The
 * form parser cuts at the literal "&" and "=" first and decodes the pieces afterwards, so escaped
 * separators stay data. No state is kept between calls.
 */
#include "server/PercentCodec_internal.h"

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // The shift below needs an unsigned byte: a negative char would give an index outside
        // kHex. The byte 0xC3 becomes "%C3".
        unsigned char c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool percentDecode(std::string_view text, bool plusIsSpace, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0, while
            // "%4" fails.
            if (i + 2 >= text.size()) {
                return false;
            }
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// An empty body, or empty pairs as in "a=1&&b=2", is accepted. On failure `fields` keeps the pairs
// read before the bad one.
bool parseFormBody(std::string_view body, std::map<std::string, std::string>& fields) {
    fields.clear();
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            size_t equals = pair.find('=');
            std::string name;
            std::string value;
            // Without "=", `equals` is npos and substr takes the whole pair, so "a" becomes a
            // field with an empty value.
            if (!percentDecode(pair.substr(0, equals), true, name) || name.empty()) {
                return false;
            }
            if (equals != std::string_view::npos && !percentDecode(pair.substr(equals + 1), true, value)) {
                return false;
            }
            // Names are compared after decoding, so "a=1&%61=2" is refused as a repeat.
            if (!fields.emplace(std::move(name), std::move(value)).second) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

}  // namespace server
