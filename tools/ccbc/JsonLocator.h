#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace ccbc {

// One step into a JSON value: a member name of an object, or an index into an array (or the
// index of a member of an object, which tells apart members of the same name).
using JsonPathStep = std::variant<std::string, size_t>;
using JsonPath = std::vector<JsonPathStep>;

// Line and column (both from 1; columns count bytes) of a place in a text.
struct TextPosition {
    int line = 1;
    int column = 1;
};

// Finds where a value sits in JSON text, so that errors found after parsing (cJSON keeps no
// positions) can name a line and column. Only walks text that already parsed as JSON.
class JsonLocator {
public:
    explicit JsonLocator(const std::string& text) : m_text(text) {}

    // The position of the value at `path` (the first member of that name), or of the deepest
    // value on the path that exists. With `atKey`, a last step into an object gives the position
    // of the member's name instead of its value.
    TextPosition locate(const JsonPath& path, bool atKey = false) const;
    // The line and column of a byte offset.
    TextPosition positionOf(size_t offset) const;

private:
    size_t find(size_t pos, const JsonPath& path, size_t depth, bool atKey) const;
    size_t skipSpace(size_t pos) const;
    size_t skipValue(size_t pos) const;
    size_t skipString(size_t pos) const;
    std::string readString(size_t pos, size_t* end) const;

    const std::string& m_text;
};

}  // namespace ccbc
