/*
 * Turns the text of a bitmap font description into a line height, pages, glyphs and kernings.
 * parse cuts the text into lines, splitLine cuts each line into a tag and fields, and the tag
 * decides which member the fields fill. A bad value stops the parse at once and empties the
 * object, so it ends up either complete or blank. Checks that need the whole file, such as whether
 * a glyph's page exists, run after the last line.
 */
#include "engine/text/BMFontConfiguration_internal.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace engine {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Splits `line` into its tag and key=value fields; quoted values keep their spaces.
std::string splitLine(const std::string& line, Fields& fields) {
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
    };
    skipSpaces();
    size_t tagStart = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        ++i;
    }
    std::string tag = line.substr(tagStart, i - tagStart);
    // For `page id=0 file="a b.png"` the tag is "page" and the fields are (id, 0) and (file, a
    // b.png). Each pass moves `i` forward by at least one character, even on a stray '=', so the
    // loop ends on any input.
    while (true) {
        skipSpaces();
        if (i >= line.size()) {
            break;
        }
        size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        std::string key = line.substr(keyStart, i - keyStart);
        std::string value;
        // A word without '=' becomes a field with an empty value, which toInt then refuses if the
        // key is one that parse reads as a number.
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                size_t close = line.find('"', i + 1);
                // There is no escape for a quote inside a value. Without a closing quote the value
                // runs to the end of the line.
                if (close == std::string::npos) {
                    close = line.size();
                }
                value = line.substr(i + 1, close - i - 1);
                i = close < line.size() ? close + 1 : close;
            } else {
                size_t valueStart = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                    ++i;
                }
                value = line.substr(valueStart, i - valueStart);
            }
        }
        fields.emplace_back(std::move(key), std::move(value));
    }
    return tag;
}

// Limits values to half the int range, so the sum of two of them still fits an int. `out` is
// written only on success, and "12.5" fails because strtol stops at the point.
bool toInt(const std::string& text, int& out) {
    // Needed because strtol turns an empty text into 0 with `end` already on the terminating zero,
    // which would pass the test below.
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT_MIN / 2 || value > INT_MAX / 2) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Compares whole parts between slashes: "sub/page.png" and "a..b.png" pass, "sub/../page.png" does
// not. A backslash is refused anywhere, since some platforms read it as a separator.
bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') {
        return false;
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == ".." || part.find('\\') != std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool BMFontConfiguration::parse(const std::string& text, const std::string& nameForMessages) {
    *this = BMFontConfiguration();
    bool haveCommon = false;
    std::stringstream lines(text);
    std::string line;
    int lineNumber = 0;
    // Resets the object again, so a refused file leaves no half-filled tables behind.
    auto refuse = [&](const std::string& why) {
        logError("engine", "bitmap font %s line %d: %s", nameForMessages.c_str(), lineNumber, why.c_str());
        *this = BMFontConfiguration();
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        Fields fields;
        std::string tag = splitLine(line, fields);
        // The first field of that name wins if a line repeats it. False means the key is there but
        // its value is not a usable number.
        auto number = [&](const std::string& key, int& out) -> bool {
            for (const auto& [name, value] : fields) {
                if (name == key) {
                    return toInt(value, out);
                }
            }
            return true;  // absent keys keep their default
        };
        auto string = [&](const std::string& key) -> std::string {
            for (const auto& [name, value] : fields) {
                if (name == key) {
                    return value;
                }
            }
            return "";
        };
        if (tag == "common") {
            if (!number("lineHeight", m_lineHeight) || !number("base", m_base)) {
                return refuse("bad number in common");
            }
            haveCommon = true;
        } else if (tag == "page") {
            // Starting from -1 makes a missing id fail the same test as a negative one.
            int id = -1;
            if (!number("id", id) || id < 0) {
                return refuse("bad page id");
            }
            // A missing file key gives an empty string, which the path check refuses.
            std::string file = string("file");
            if (!isSafeRelativePath(file)) {
                return refuse("page file \"" + file + "\" is not a file beside the font");
            }
            m_pages[id] = file;
        } else if (tag == "char") {
            Glyph glyph;
            int id = -1;
            if (!number("id", id) || !number("x", glyph.x) || !number("y", glyph.y) ||
                !number("width", glyph.width) || !number("height", glyph.height) ||
                !number("xoffset", glyph.xOffset) || !number("yoffset", glyph.yOffset) ||
                !number("xadvance", glyph.xAdvance) || !number("page", glyph.page)) {
                return refuse("bad number in char");
            }
            // 0x10FFFF is the last Unicode code point. Offsets and advance may be negative, as
            // they move the pen or the picture rather than describe a rectangle.
            if (id < 0 || id > 0x10FFFF || glyph.x < 0 || glyph.y < 0 || glyph.width < 0 ||
                glyph.height < 0) {
                return refuse("char out of range");
            }
            // A later line for the same id replaces the earlier one.
            m_glyphs[static_cast<char32_t>(id)] = glyph;
        } else if (tag == "kerning") {
            int first = -1, second = -1, amount = 0;
            if (!number("first", first) || !number("second", second) || !number("amount", amount) ||
                first < 0 || second < 0) {
                return refuse("bad number in kerning");
            }
            m_kernings[{static_cast<char32_t>(first), static_cast<char32_t>(second)}] = amount;
        }
    }
    lineNumber = 0;
    if (!haveCommon || m_lineHeight <= 0) {
        return refuse("no common line with a positive lineHeight");
    }
    if (m_pages.empty()) {
        return refuse("no page");
    }
    // Done here and not at each char line, so page lines may come after the chars that use them.
    // FontAtlas relies on this when it looks up a glyph's page.
    for (const auto& [id, glyph] : m_glyphs) {
        if (m_pages.find(glyph.page) == m_pages.end()) {
            return refuse("char " + std::to_string(id) + " is on page " + std::to_string(glyph.page) +
                          ", which no page line names");
        }
    }
    return true;
}

// The order of the pair counts: an amount given for "AV" does not apply to "VA".
int BMFontConfiguration::getKerning(char32_t first, char32_t second) const {
    auto found = m_kernings.find({first, second});
    return found == m_kernings.end() ? 0 : found->second;
}

}  // namespace engine
