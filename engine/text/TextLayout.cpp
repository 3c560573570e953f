/*
 * Turns a UTF-16 text into positioned quads in four stages: decoding to code points, breaking into
 * lines, measuring those lines, and emitting letters and quads. The stages share a local array
 * with one entry per code point; line breaking fills in line numbers and pen positions, and the
 * last stage reads them once line widths and box size are known, because alignment needs both.
 * Results are spread back over UTF-16 units, so a surrogate pair takes two output entries. Every
 * call rebuilds the results from scratch. Here y grows upwards, so later lines have smaller y.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/TextUtils.h"

namespace engine {

namespace {

// The ideographic space 0x3000 also falls in the ranges of breaksAnywhere, so layout tests for a
// space first. A no-break space is not listed and therefore stays inside its word.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Scripts written without spaces, where a line may break between any two letters.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Letters that never start a line: they stay with the letter before them.
bool isClosing(char32_t c) {
    // The ASCII marks matter after a letter of a script without spaces; inside an ordinary word
    // they are already collected as part of the word.
    static const std::u32string closing =
        U"、。，．・：；？！ー…‥）」』】〕〉》｝］ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ!),.:;?]}";
    return closing.find(c) != std::u32string::npos;
}

// One decoded code point. firstUnit and unitCount lead back to the UTF-16 units it came from,
// which is how the last stage finds its entries in m_letters.
struct Letter {
    char32_t codePoint;
    size_t firstUnit;
    size_t unitCount;
    FontLetterDefinition definition;
    int line = 0;
    // Measured from the start of the line, before alignment shifts the whole line.
    float penX = 0;
};

}  // namespace

void TextLayout::layout(FontAtlas* atlas, const std::u16string& text, const Settings& settings) {
    m_letters.assign(text.size(), LetterInfo());
    m_quads.clear();
    m_quadPages.clear();
    m_lineWidths.clear();
    m_lineCount = 0;
    m_lineHeight = settings.lineHeight > 0 ? settings.lineHeight : (atlas ? atlas->getLineHeight() : 0);
    m_contentSize = Size();

    // Code points with the UTF-16 units they came from.
    std::vector<Letter> letters;
    std::u32string codePoints;
    // The unit count is an upper bound, as each code point takes at least one unit.
    letters.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf16CodePoint decoded = decodeUtf16At(text, i);
        letters.push_back(Letter{decoded.codePoint, i, decoded.units, FontLetterDefinition()});
        codePoints.push_back(decoded.codePoint);
        i += decoded.units;
    }
    if (atlas != nullptr) {
        atlas->prepareLetters(codePoints);
        for (Letter& letter : letters) {
            atlas->getLetterDefinition(letter.codePoint, letter.definition);
        }
    }
    // Compares the lines of both letters, so a letter's line must be set before its kerning is
    // asked for. The first letter of a line gets 0 and so starts exactly at the line's edge.
    auto kerning = [&](size_t index) -> float {
        if (atlas == nullptr || index == 0 || letters[index - 1].line != letters[index].line ||
            letters[index - 1].codePoint == U'\n') {
            return 0;
        }
        return atlas->getKerning(letters[index - 1].codePoint, letters[index].codePoint);
    };

    // Lines.
    const float maxWidth = settings.maxLineWidth > 0 ? settings.maxLineWidth : settings.dimensions.width;
    int line = 0;
    float x = 0;
    size_t i = 0;
    while (i < letters.size()) {
        char32_t c = letters[i].codePoint;
        if (c == U'\n') {
            // A line break belongs to the line it ends. A text of "a\n" therefore has two lines,
            // the second with width 0.
            letters[i].line = line;
            letters[i].penX = x;
            ++line;
            x = 0;
            ++i;
            continue;
        }
        // The token starting at i: one space, one letter of a script without spaces, or a word;
        // closing punctuation joins the token before it.
        size_t end = i + 1;
        if (!isSpace(c) && !breaksAnywhere(c)) {
            while (end < letters.size() && letters[end].codePoint != U'\n' &&
                   !isSpace(letters[end].codePoint) && !breaksAnywhere(letters[end].codePoint)) {
                ++end;
            }
        }
        // Closing marks such as the ideographic comma end the word loop above, so they are
        // gathered here. A space takes none, which leaves a mark after a space as a token of its
        // own.
        if (!isSpace(c)) {
            while (end < letters.size() && isClosing(letters[end].codePoint)) {
                ++end;
            }
        }
        float tokenWidth = 0;
        for (size_t k = i; k < end; ++k) {
            tokenWidth += letters[k].definition.xAdvance;
        }
        // With a maximum of 100 and the pen at 80, a token 30 wide moves to the next line, while a
        // space stays and hangs past the edge. The x > 0 test keeps a token at the start of a line
        // from leaving an empty line behind.
        if (maxWidth > 0 && !isSpace(c) && x > 0 && x + tokenWidth > maxWidth) {
            ++line;
            x = 0;
        }
        for (size_t k = i; k < end; ++k) {
            letters[k].line = line;
            float advance = letters[k].definition.xAdvance;
            // A word wider than a whole line breaks between its letters.
            if (maxWidth > 0 && x > 0 && x + advance > maxWidth && tokenWidth > maxWidth && !isSpace(c)) {
                // With a maximum of 50, a word of four letters 20 wide puts two on each line,
                // since the third would reach 60. As x must be above 0, each line takes at least
                // one letter even when the maximum is narrower than that letter.
                ++line;
                x = 0;
                letters[k].line = line;
            }
            // Comes after the line is final, so a letter just moved to a new line is not kerned
            // against the previous line.
            x += kerning(k);
            letters[k].penX = x;
            x += advance;
        }
        i = end;
    }
    m_lineCount = letters.empty() ? 0 : line + 1;

    m_lineWidths.assign(static_cast<size_t>(m_lineCount), 0.0f);
    for (const Letter& letter : letters) {
        // Spaces inside a line still count, through the pen position of the letter after them;
        // only trailing ones drop out.
        if (letter.codePoint != U'\n' && !isSpace(letter.codePoint)) {
            float& width = m_lineWidths[static_cast<size_t>(letter.line)];
            width = std::max(width, letter.penX + letter.definition.xAdvance);
        }
    }
    float widest = 0;
    for (float width : m_lineWidths) {
        widest = std::max(widest, width);
    }
    float textHeight = static_cast<float>(m_lineCount) * m_lineHeight;
    m_contentSize.width = settings.dimensions.width > 0 ? settings.dimensions.width : widest;
    m_contentSize.height = settings.dimensions.height > 0 ? settings.dimensions.height : textHeight;
    // The y of the first line's upper edge. For a box 100 high and text 40 high, Top gives 100,
    // Center 70 (30 left below) and Bottom 40, so that the last line ends at 0.
    float top = m_contentSize.height;
    if (settings.vAlignment == TextVAlignment::Center) {
        top = (m_contentSize.height + textHeight) * 0.5f;
    } else if (settings.vAlignment == TextVAlignment::Bottom) {
        top = textHeight;
    }

    // Letters and their quads.
    int quadIndex = 0;
    for (const Letter& letter : letters) {
        float lineWidth = m_lineWidths[static_cast<size_t>(letter.line)];
        float lineX = 0;
        if (settings.hAlignment == TextHAlignment::Center) {
            lineX = (m_contentSize.width - lineWidth) * 0.5f;
        } else if (settings.hAlignment == TextHAlignment::Right) {
            lineX = m_contentSize.width - lineWidth;
        }
        float lineTop = top - static_cast<float>(letter.line) * m_lineHeight;
        const FontLetterDefinition& d = letter.definition;
        // Whole points keep the glyph pixels on the framebuffer's pixels at scale 1.
        float left = std::round(lineX + letter.penX + d.offsetX);
        float glyphTop = std::round(lineTop - d.offsetY);
        for (size_t unit = 0; unit < letter.unitCount; ++unit) {
            LetterInfo& info = m_letters[letter.firstUnit + unit];
            info.utf16Char = text[letter.firstUnit + unit];
            info.lineIndex = letter.line;
            info.position = Vec2(left, glyphTop - d.height);
            if (letter.codePoint == U'\n') {
                continue;
            }
            // The second unit of a surrogate pair also takes a number and a quad, which keeps
            // quads in step with units.
            info.quadIndex = quadIndex++;
            bool visible = unit == 0 && d.valid && d.width > 0 && d.height > 0;
            info.valid = visible;
            Quad quad;
            int page = 0;
            if (visible) {
                Texture2D* texture = atlas->getTexture(d.page);
                // The atlas gives glyph rectangles in pixels, while quads need fractions of the
                // page. Without a texture the divisor is 1, which avoids dividing by zero.
                float pageWidth = texture ? static_cast<float>(texture->getPixelsWide()) : 1.0f;
                float pageHeight = texture ? static_cast<float>(texture->getPixelsHigh()) : 1.0f;
                float u0 = d.u / pageWidth, u1 = (d.u + d.width) / pageWidth;
                float v0 = d.v / pageHeight, v1 = (d.v + d.height) / pageHeight;
                float right = left + d.width, bottom = glyphTop - d.height;
                // Texture v grows downwards while y grows upwards, so the top corners take the
                // smaller v.
                quad.tl = Vertex{left, glyphTop, 0, 255, 255, 255, 255, u0, v0};
                quad.bl = Vertex{left, bottom, 0, 255, 255, 255, 255, u0, v1};
                quad.tr = Vertex{right, glyphTop, 0, 255, 255, 255, 255, u1, v0};
                quad.br = Vertex{right, bottom, 0, 255, 255, 255, 255, u1, v1};
                page = d.page;
            } else {
                // All four corners meet in one point: nothing is drawn, yet the quad holds its
                // index and later quads do not shift.
                for (Vertex* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
                    vertex->x = left;
                    vertex->y = glyphTop;
                }
            }
            m_quads.push_back(quad);
            m_quadPages.push_back(page);
        }
    }
}

}  // namespace engine
