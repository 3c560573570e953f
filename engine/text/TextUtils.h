#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Conversions between the UTF-8 of the game's texts and the UTF-16 units that labels count
// letters in. Malformed UTF-8 (stray continuation bytes, overlong or truncated sequences,
// surrogates) gives U+FFFD for each bad sequence instead of failing; unpaired surrogates in
// UTF-16 give U+FFFD in UTF-8.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);
std::u32string utf8ToUtf32(const std::string& text);

// The UTF-8 bytes of one code point (U+FFFD for values that are not scalar values).
std::string codePointToUtf8(char32_t codePoint);

// The code point that starts at `text[index]` (index < size) and the units it takes: a
// surrogate pair gives its code point and 2; any other unit, a lone surrogate included, stands
// for itself with 1.
struct Utf16CodePoint {
    char32_t codePoint;
    size_t units;
};
Utf16CodePoint decodeUtf16At(const std::u16string& text, size_t index);

}  // namespace engine
