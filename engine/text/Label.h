// engine/text: labels and what they stand on: TrueType fonts through FreeType, bitmap fonts in
// the text .fnt format, glyph atlases, line layout with per-letter data, UTF-8 and UTF-16
// conversions. Depends on engine/base, engine/math, engine/render (textures, quads),
// engine/scene (Label is a node) and engine/storage (font files); leaves drawing to the renderer.
#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/render/BlendFunc.h"
#include "engine/scene/Node.h"
#include "engine/text/TextLayout.h"

namespace engine {

class FontAtlas;
class GLProgramState;

// The font of a TrueType label: a font file of the package and a size in points (one point is
// one pixel at scale 1). Letters are rendered into a shared dynamic atlas as they are needed.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
};

// A node that shows a text in a TrueType font, a bitmap font (.fnt) or the system font (the
// system font is a TrueType file too: the one named by the font name when it names a font file
// of the package, else setDefaultSystemFontFile()'s).
//
// The text is laid out at once whenever text, font, width, box, alignment or line height
// change, so the content size, line count and per-letter data are always current. The content
// size is the box where setDimensions() fixed it, else the widest line by all lines. Each
// UTF-16 unit of the text has a LetterInfo; each unit except line breaks has a letter quad whose
// colour updateColor() sets, by default to the displayed colour and opacity (subclasses colour
// letters one by one by overriding it and calling setLetterQuadColor()).
//
// A font that cannot be used (missing or damaged file, refused .fnt) leaves the label without
// letter pictures: the standard error has named the file, the label draws nothing and its size
// is zero. Main thread only; drawing needs the GL context, creation of a TrueType label too
// (its atlas).
class Label : public Node {
public:
    static Label* create();
    // Autoreleased; never null for want of a font (see above).
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::Left,
                                TextVAlignment vAlignment = TextVAlignment::Top);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::Left, float maxLineWidth = 0);
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::Left,
                                       TextVAlignment vAlignment = TextVAlignment::Top);
    // Null when the bitmap font cannot be used.
    static Label* createWithBMFont(const std::string& fntFilePath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::Left, float maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    // The TrueType file used for the system font when the font name names no font file.
    static void setDefaultSystemFontFile(const std::string& path);
    static const std::string& getDefaultSystemFontFile();

    bool init() override;

    // --- Font ---------------------------------------------------------------------------------
    // Each returns false when the font cannot be used (the label then has no letter pictures).
    virtual bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return m_ttfConfig; }
    virtual bool setBMFontFilePath(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return m_bmFontPath; }
    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return m_systemFontName; }
    // The size of a TrueType or system-font label (re-lays the text in that size); a bitmap
    // font keeps its size and only remembers the value.
    void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return m_ttfConfig.fontSize; }
    bool isBitmapFont() const { return m_fontKind == FontKind::Bitmap; }

    // --- Text and layout ------------------------------------------------------------------------
    virtual void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    // The text's length in UTF-16 units.
    int getStringLength() const { return static_cast<int>(m_utf16.size()); }

    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment);
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return m_settings.hAlignment; }
    TextVAlignment getVerticalAlignment() const { return m_settings.vAlignment; }
    // Wrap width without fixing the box (0: no wrapping unless the box has a width).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return m_settings.maxLineWidth; }
    // A fixed box: a width wraps the text, a height fixes the content height (0: by the text).
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return m_settings.dimensions; }
    void setWidth(float width) { setDimensions(width, m_settings.dimensions.height); }
    void setHeight(float height) { setDimensions(m_settings.dimensions.width, height); }
    // Distance between line tops (0 returns to the font's).
    void setLineHeight(float height);
    float getLineHeight() const { return m_layout.getLineHeight(); }
    int getStringNumLines() const { return m_layout.getLineCount(); }
    // Lays the text out again now (the setters already do).
    void updateContent();

    // One entry per UTF-16 unit of the text.
    const std::vector<LetterInfo>& getLettersInfo() const { return m_layout.getLetters(); }

    // --- Colour -----------------------------------------------------------------------------------
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify);
    bool isOpacityModifyRGB() const { return m_opacityModifyRGB; }
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    int getLetterQuadCount() const { return static_cast<int>(m_layout.getQuads().size()); }
    // Colour of all four vertices of letter quad `index` (premultiplied when opacity modifies
    // colour); out-of-range indices are ignored.
    void setLetterQuadColor(int index, const Color4B& color);

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    Label();
    ~Label() override;

    // Sets every letter quad's colour; runs after each layout and whenever the displayed colour
    // or opacity has changed since it last ran. The default gives every quad the base colour.
    virtual void updateColor();
    // The displayed colour with the displayed opacity as alpha, its RGB multiplied by the
    // opacity when opacity modifies colour.
    Color4B getBaseColor() const;

private:
    enum class FontKind { None, TrueType, Bitmap };
    // Text and layout settings before the font is set (the font's setter lays them out).
    void presetText(const std::string& text, const TextLayout::Settings& settings);
    bool useTrueTypeFile(const std::string& path, float size);
    void setAtlas(FontAtlas* atlas);
    void relayout();

    FontKind m_fontKind = FontKind::None;
    RefPtr<FontAtlas> m_atlas;
    TTFConfig m_ttfConfig;
    std::string m_bmFontPath;
    Vec2 m_bmImageOffset;
    std::string m_systemFontName;
    std::string m_text;
    std::u16string m_utf16;
    TextLayout::Settings m_settings;
    TextLayout m_layout;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool m_opacityModifyRGB = true;
    bool m_colorDirty = true;
    Color3B m_appliedColor;
    uint8_t m_appliedOpacity = 255;
};

}  // namespace engine
