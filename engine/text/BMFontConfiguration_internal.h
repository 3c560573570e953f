#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace engine {

// The description of a bitmap font in the text ".fnt" format: lines of a tag ("info",
// "common", "page", "chars", "char", "kernings", "kerning") followed by key=value pairs, values
// quoted where they may hold spaces. Unknown tags and keys are skipped.
class BMFontConfiguration {
public:
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // rectangle in the page picture, pixels, y down
        int xOffset = 0, yOffset = 0;             // from the pen and the line top to the picture
        int xAdvance = 0;
        int page = 0;
    };

    // Parses the text of a .fnt file. Refuses (false, one line on standard error naming
    // `nameForMessages` and the line) a file without a "common" line or with a line height
    // that is not positive, a number that is not a whole number, a char on a page that no
    // "page" line names, a page file that is absolute or climbs out of the font's folder.
    bool parse(const std::string& text, const std::string& nameForMessages);

    int getLineHeight() const { return m_lineHeight; }
    int getBase() const { return m_base; }
    // Page id to picture file, relative to the folder of the .fnt file.
    const std::map<int, std::string>& getPages() const { return m_pages; }
    const std::unordered_map<char32_t, Glyph>& getGlyphs() const { return m_glyphs; }
    // Extra advance between a pair of letters (0 when none is given).
    int getKerning(char32_t first, char32_t second) const;

private:
    int m_lineHeight = 0;
    int m_base = 0;
    std::map<int, std::string> m_pages;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    std::map<std::pair<char32_t, char32_t>, int> m_kernings;
};

}  // namespace engine
