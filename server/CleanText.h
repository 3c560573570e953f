// Checks of outside text before it is stored or shown: strict UTF-8 without control characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace server {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) without control
// characters (below U+0020, and U+007F).
bool isCleanText(std::string_view text);

// The number of code points of text that isCleanText accepts.
size_t countCodePoints(std::string_view text);

}  // namespace server
