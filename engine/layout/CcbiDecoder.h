#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/layout/LayoutDocument.h"

namespace engine {

// Why a layout could not be decoded: the byte offset where decoding stopped and what was wrong
// there ("string index 70 out of range (58 strings)").
struct LayoutError {
    size_t offset = 0;
    std::string message;

    // "<offset>: <message>" for one line of a log.
    std::string describe() const;
};

// Turns the bytes of a version-5 ".ccbi" file into a LayoutDocument. Every read is checked
// against the end of the data; counts are checked against the bytes left before anything is
// allocated; nesting deeper than kMaxDepth is refused, so arbitrary bytes never crash it, never
// read outside the buffer and never allocate without bound. Knows no node classes: property
// values describe their own layout. Pure function of its input; any thread.
class CcbiDecoder {
public:
    static constexpr int kSupportedVersion = 5;
    static constexpr int kMaxDepth = 200;

    // Decodes the whole buffer, which must end exactly after the root node record. Returns true
    // and fills `document` on success. On failure returns false, fills `error` (when given) and
    // leaves `document` in an unspecified but valid state. Other versions are refused with a
    // message naming the version found. `strings`, when given, receives the file's string table
    // (which the document itself does not keep).
    static bool decode(const uint8_t* data, size_t size, LayoutDocument* document, LayoutError* error,
                       std::vector<std::string>* strings = nullptr);
};

}  // namespace engine
