#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/layout/LayoutDocument.h"

namespace engine {

// Writes a LayoutDocument as a version-5 ".ccbi" file that CcbiDecoder (and the published
// readers) read back to the same document. The string table is ordered by use, most used first,
// ties in order of first use; floats take the shortest encoding that keeps their value (so -0
// becomes 0). Pure function of its input; any thread.
class CcbiEncoder {
public:
    // Encodes `document` into `out` (replacing its contents). Returns false, with a message in
    // `error`, for values the format cannot hold: a version other than 5, a string longer than
    // 65535 bytes, an integer outside its field's range, a byte or colour outside 0..255, a
    // target or member type outside 0..2, keyframes on a type that cannot carry them.
    static bool encode(const LayoutDocument& document, std::vector<uint8_t>* out, std::string* error);
};

}  // namespace engine
