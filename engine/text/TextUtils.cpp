/*
 * Converts text between UTF-8, UTF-16 and UTF-32 one code point at a time. Each whole-string
 * function repeats a decoder that reports how far it moved, then appends the result in the target
 * encoding. The decoders move forward by at least one byte or unit even on bad input, so these
 * loops end. No state is kept between calls.
 */
#include "engine/text/TextUtils.h"

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Decodes the code point starting at `i`, advancing `i` past it.
char32_t decodeOne(const std::string& text, size_t& i) {
    // A plain char may be signed, which would upset the comparisons and masks below.
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    // The smallest value that needs this length; anything lower is an overlong form and is refused
    // at the end.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A stray continuation byte, or a lead of F8 and above: only this byte is skipped.
        ++i;
        return kReplacement;
    }
    size_t k = 1;
    for (; k < static_cast<size_t>(length); ++k) {
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
            // Skips the bytes that fitted and leaves the offending one to be decoded afresh. E3 81
            // 41 gives U+FFFD and then "A", so a cut sequence does not swallow the letter after
            // it.
            i += k;
            return kReplacement;
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    i += k;
    // The whole sequence has been consumed by now, so C0 80 gives a single U+FFFD.
    if (value < minimum || value > 0x10FFFF || isSurrogate(value)) {
        return kReplacement;
    }
    return value;
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // For 0x1F600 the remainder is 0xF600: its upper bits 0x3D give D83D and its lower ten
        // bits 0x200 give DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace

std::u32string utf8ToUtf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        out.push_back(decodeOne(text, i));
    }
    return out;
}

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes: four bytes give
    // two units, one bad byte gives one.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        appendUtf16(out, decodeOne(text, i));
    }
    return out;
}

std::string codePointToUtf8(char32_t c) {
    if (c > 0x10FFFF || isSurrogate(c)) {
        c = kReplacement;
    }
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: four bits in the lead, then six in each following
        // byte.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

Utf16CodePoint decodeUtf16At(const std::u16string& text, size_t index) {
    const char32_t c = text[index];
    if (c >= 0xD800 && c <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
        text[index + 1] <= 0xDFFF) {
        // Reverses appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return {0x10000 + ((c - 0xD800) << 10) + (text[index + 1] - 0xDC00), 2};
    }
    return {c, 1};
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    // A starting size only; a unit can need up to three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf16CodePoint decoded = decodeUtf16At(text, i);
        // A lone surrogate arrives here as itself, and codePointToUtf8 turns it into U+FFFD.
        out += codePointToUtf8(decoded.codePoint);
        i += decoded.units;
    }
    return out;
}

}  // namespace engine
