#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// One TrueType (or OpenType) face at one pixel size, read from the package. Main thread only.
class FontFreeType {
public:
    // A glyph rendered to an 8-bit coverage bitmap (rows top to bottom).
    struct Bitmap {
        std::vector<unsigned char> coverage;
        int width = 0;
        int height = 0;
        int left = 0;  // from the pen to the bitmap's left edge, pixels
        int top = 0;   // from the baseline up to the bitmap's top edge, pixels
        float advance = 0;
    };

    // Loads `path` (resolved by FileUtils) at `pixelSize`. Null, after one line on standard
    // error, when the file is missing or FreeType cannot read it.
    static std::unique_ptr<FontFreeType> create(const std::string& path, int pixelSize);
    ~FontFreeType();
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

    // Renders `codePoint` (the face's missing-glyph box when it has none). False when FreeType
    // fails on the glyph.
    bool renderGlyph(char32_t codePoint, Bitmap& out) const;
    // Loads the glyph outline's metrics without rendering (what raw glyph loading costs).
    bool loadGlyph(char32_t codePoint) const;
    // Whether the face has a glyph of its own for `codePoint` (renderGlyph draws the
    // missing-glyph box for the others).
    bool hasGlyph(char32_t codePoint) const;
    // The face's family name ("" when it names none) and whether it is a bold face.
    std::string getFamilyName() const;
    bool isBold() const;

    float getLineHeight() const { return m_lineHeight; }
    float getAscender() const { return m_ascender; }
    // Horizontal kerning between two letters in pixels (0 when the face has no kerning table).
    float getKerning(char32_t left, char32_t right) const;
    int getPixelSize() const { return m_pixelSize; }

private:
    // The FreeType face. It reads from m_data and is declared after it, so it is destroyed first.
    struct Face;

    FontFreeType();

    std::string m_data;  // the face reads from this buffer for its whole life
    std::unique_ptr<Face> m_face;
    int m_pixelSize = 0;
    float m_lineHeight = 0;
    float m_ascender = 0;
};

}  // namespace engine
