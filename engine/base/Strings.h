#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

// Whether two texts are equal when ASCII letters are folded to lower case; every other byte
// (UTF-8 included) must match exactly. The rule of JSON member lookup and of SQL identifiers.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a == b) {
        return true;  // the usual case, without folding every letter
    }
    auto lower = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
