#pragma once

#include <string>
#include <vector>

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/render/Quad.h"

namespace engine {

class FontAtlas;

// Values as layout files store them.
enum class TextHAlignment { Left = 0, Center = 1, Right = 2 };
enum class TextVAlignment { Top = 0, Center = 1, Bottom = 2 };

// What a label knows of each UTF-16 unit of its text after layout.
struct LetterInfo {
    char16_t utf16Char = 0;
    int lineIndex = 0;
    // The unit has a visible picture (false for line breaks, blanks, the second unit of a
    // surrogate pair and letters the font lacks).
    bool valid = false;
    // Bottom-left corner of the letter's picture in the label's own coordinates.
    Vec2 position;
    // Index of the letter's quad among the label's letter quads; -1 for a line break. Letter
    // quads count every unit except line breaks, so quad i is the i-th letter of the text with
    // its line breaks removed.
    int quadIndex = -1;
};

// Breaks a text into lines and places its letters. Lines break at "\n", and, when a maximum
// width is set, before a word that would cross it (spaces hang at the end of a line; Japanese
// and Chinese letters may break anywhere except before closing punctuation; a word wider than
// the line breaks between letters).
class TextLayout {
public:
    struct Settings {
        float maxLineWidth = 0;  // 0: no wrapping
        Size dimensions;         // fixed box (0 in a direction: sized by the text)
        TextHAlignment hAlignment = TextHAlignment::Left;
        TextVAlignment vAlignment = TextVAlignment::Top;
        float lineHeight = 0;  // 0: the font's
    };

    // Lays `text` out with `atlas` (letters are prepared in the atlas first). With a null atlas
    // the text has letters but no pictures and no size.
    void layout(FontAtlas* atlas, const std::u16string& text, const Settings& settings);

    const std::vector<LetterInfo>& getLetters() const { return m_letters; }
    // One quad per letter quad (see LetterInfo::quadIndex), white, in label coordinates; blanks
    // have zero size. getQuadPages() tells each quad's atlas page.
    const std::vector<Quad>& getQuads() const { return m_quads; }
    std::vector<Quad>& getQuads() { return m_quads; }
    const std::vector<int>& getQuadPages() const { return m_quadPages; }
    int getLineCount() const { return m_lineCount; }
    float getLineHeight() const { return m_lineHeight; }
    // The label's content size: the box where fixed, else the widest line and all lines.
    const Size& getContentSize() const { return m_contentSize; }
    // Width of each line without its hanging spaces.
    const std::vector<float>& getLineWidths() const { return m_lineWidths; }

private:
    std::vector<LetterInfo> m_letters;
    std::vector<Quad> m_quads;
    std::vector<int> m_quadPages;
    std::vector<float> m_lineWidths;
    int m_lineCount = 0;
    float m_lineHeight = 0;
    Size m_contentSize;
};

}  // namespace engine
