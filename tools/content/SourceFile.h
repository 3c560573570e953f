// One source file read whole, checked as UTF-8 text without control characters, and split into
// lines that the readers walk. Every reader of the compiler starts here, so no reader sees bytes
// that are not valid text.
#pragma once

#include "Diagnostics.h"

#include <string>
#include <string_view>
#include <vector>

namespace content {

struct SourceLine {
    int number = 0;         // counted from 1
    std::string_view text;  // without the line end
};

class SourceFile {
public:
    // Files larger than this are refused: no source a writer keeps comes near it.
    static constexpr size_t kMaxBytes = 64u << 20;

    // Reads `path` (named `displayName` in diagnostics). False, with one error, when the file
    // cannot be read, is too large, is not UTF-8 or holds a control character (anything below
    // U+0020 but the line feed, a carriage return only before a line feed, U+007F and U+0080 to
    // U+009F; tabs only when `allowTabs`). A byte-order mark at the start is skipped.
    bool load(const std::string& path, const std::string& displayName, Diagnostics& diagnostics,
              bool allowTabs = false);
    // The same over text already in memory.
    bool loadText(std::string text, const std::string& displayName, Diagnostics& diagnostics,
                  bool allowTabs = false);

    const std::string& name() const { return m_name; }
    const std::vector<SourceLine>& lines() const { return m_lines; }

    // The location of the byte at `offset` of `line` (column in characters, from 1).
    Location at(const SourceLine& line, size_t offset) const;
    Location at(const SourceLine& line, std::string_view within) const {
        return at(line, static_cast<size_t>(within.data() - line.text.data()));
    }
    Location whole() const { return Location{m_name, 0, 0}; }

private:
    std::string m_name;
    std::string m_text;
    std::vector<SourceLine> m_lines;
};

// UTF-8 helpers shared by the readers.
namespace text {

// The number of code points of valid UTF-8 text.
size_t countCharacters(std::string_view text);
// Width of the text in cells as the text window measures it: a character of ASCII takes one
// cell, every other character two (Japanese glyphs are square at the window's size).
size_t countCells(std::string_view text);
// The number of lines `text` takes in a window `cellsPerLine` wide: every line of the text
// (split at line feeds) takes at least one, and one more for each further `cellsPerLine` cells.
size_t countWrappedLines(std::string_view text, size_t cellsPerLine);
// True when the whole text is valid UTF-8; otherwise `badOffset` is the first bad byte.
bool isValidUtf8(std::string_view text, size_t* badOffset);

}  // namespace text

}  // namespace content
