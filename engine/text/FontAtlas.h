#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"

namespace engine {

class BMFontConfiguration;
class FontFreeType;
class Texture2D;

// Where a letter's picture sits in an atlas page and how it stands on the line.
struct FontLetterDefinition {
    float u = 0, v = 0;           // top-left corner in the page, pixels
    float width = 0, height = 0;  // size of the picture, pixels (0 for blanks)
    float offsetX = 0;            // from the pen to the picture's left edge
    float offsetY = 0;            // from the line top down to the picture's top edge
    float xAdvance = 0;
    int page = 0;
    bool valid = false;  // the font has a definition for the letter
};

// The letters of one font at one size in GL textures. A TrueType atlas is dynamic: letters are
// rendered with FreeType the first time a label asks for them and packed into 1024 x 1024
// pages (a new page when one is full). A bitmap-font atlas holds the pages its .fnt file names.
// Made by FontAtlasCache; needs the current GL context; main thread only.
class FontAtlas : public Ref {
public:
    static constexpr int kPageSize = 1024;

    // Both return null after one line on standard error when the font cannot be used
    // (missing or damaged font file, .fnt refused, a page picture missing). Autoreleased.
    static FontAtlas* createWithTTF(const std::string& path, int pixelSize);
    static FontAtlas* createWithBMFont(const std::string& path, const Vec2& imageOffset);

    ~FontAtlas() override;

    // Makes sure every letter of `text` has a definition (renders missing TrueType glyphs).
    void prepareLetters(const std::u32string& text);
    // The definition of `codePoint`; false (and a blank definition) when the font has none.
    bool getLetterDefinition(char32_t codePoint, FontLetterDefinition& out) const;

    float getLineHeight() const { return m_lineHeight; }
    float getKerning(char32_t left, char32_t right) const;
    Texture2D* getTexture(int page) const;
    size_t getPageCount() const { return m_pages.size(); }
    bool isBitmapFont() const { return m_bitmapFont; }
    // FreeType's raw face for the benchmark that compares layout with plain glyph loading.
    const FontFreeType* getFreeTypeFont() const { return m_font.get(); }

private:
    FontAtlas();
    bool addGlyph(char32_t codePoint);
    bool addPage();
    void uploadDirtyRows();

    std::unique_ptr<FontFreeType> m_font;
    std::unique_ptr<BMFontConfiguration> m_bitmapConfiguration;
    bool m_bitmapFont = false;
    float m_lineHeight = 0;
    std::unordered_map<char32_t, FontLetterDefinition> m_letters;
    std::vector<RefPtr<Texture2D>> m_pages;

    // Packing of the current dynamic page: shelves from top to bottom.
    std::vector<unsigned char> m_pagePixels;  // RGBA of the current page
    int m_penX = 0, m_penY = 0, m_shelfHeight = 0;
    int m_dirtyTop = -1, m_dirtyBottom = -1;
};

// Atlases by font and size, shared by every label that uses them. Holds one reference each;
// destroyInstance() releases them (the shells call it before their GL context goes).
class FontAtlasCache {
public:
    // Not retained for the caller; null when the font cannot be used.
    static FontAtlas* getFontAtlasTTF(const std::string& path, int pixelSize);
    static FontAtlas* getFontAtlasFNT(const std::string& path, const Vec2& imageOffset = Vec2::ZERO);
    static void destroyInstance();
};

}  // namespace engine
