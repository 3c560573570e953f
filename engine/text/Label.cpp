/*
 * Turns a text, a font atlas and layout settings into coloured letter quads and hands them to the
 * renderer. Font setters fetch a shared atlas from FontAtlasCache, and they and the text and
 * layout setters end in relayout(), which lays the text out and marks the colours stale. draw()
 * recolours the quads when needed, then sends them in runs by atlas page. The factories that take
 * a text store it with its settings before choosing the font, so the first layout already has
 * everything.
 */
#include "engine/text/Label.h"

#include <cmath>
#include <new>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/storage/FileUtils.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/TextUtils.h"

namespace engine {

namespace {

std::string& defaultSystemFontFile() {
    static std::string path = "fonts/Migu-1C-Bold.ttf";
    return path;
}

// Looks at the ending alone and is case-sensitive: "a.ttf" matches, "a.TTF" and "Arial" do not.
bool namesFontFile(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        // The size test comes first because the subtraction would wrap round for a name shorter
        // than the suffix.
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf") || endsWith(".ttc");
}

}  // namespace

// Affects later font choices only: a label that already took the default holds its own copy of the
// path in m_ttfConfig.
void Label::setDefaultSystemFontFile(const std::string& path) {
    defaultSystemFontFile() = path;
}

const std::string& Label::getDefaultSystemFontFile() {
    return defaultSystemFontFile();
}

// The label starts with no font kind and no atlas, so it draws nothing until a font setter
// succeeds.
Label* Label::create() {
    return autoreleased(new (std::nothrow) Label(), &Label::init);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    TextLayout::Settings settings;
    settings.dimensions = dimensions;
    settings.hAlignment = hAlignment;
    settings.vAlignment = vAlignment;
    return autoreleased(new (std::nothrow) Label(), [&](Label* l) {
        // setString() here would cost an extra layout without an atlas; setTTFConfig() below does
        // the first one.
        l->presetText(text, settings);
        if (!l->init()) {
            return false;
        }
        l->setTTFConfig(TTFConfig{fontFilePath, fontSize});
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            float maxLineWidth) {
    TextLayout::Settings settings;
    settings.hAlignment = hAlignment;
    settings.maxLineWidth = maxLineWidth;
    return autoreleased(new (std::nothrow) Label(), [&](Label* l) {
        l->presetText(text, settings);
        if (!l->init()) {
            return false;
        }
        l->setTTFConfig(config);
        return true;
    });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    TextLayout::Settings settings;
    settings.dimensions = dimensions;
    settings.hAlignment = hAlignment;
    settings.vAlignment = vAlignment;
    return autoreleased(new (std::nothrow) Label(), [&](Label* l) {
        l->presetText(text, settings);
        // Must precede setSystemFontName(), which loads the atlas at this size; otherwise the
        // default of 12 would be used.
        l->m_ttfConfig.fontSize = fontSize;
        if (!l->init()) {
            return false;
        }
        l->setSystemFontName(fontName);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& fntFilePath, const std::string& text,
                               TextHAlignment hAlignment, float maxLineWidth, const Vec2& imageOffset) {
    TextLayout::Settings settings;
    settings.hAlignment = hAlignment;
    settings.maxLineWidth = maxLineWidth;
    return autoreleased(new (std::nothrow) Label(), [&](Label* l) {
        l->presetText(text, settings);
        // The font's result decides the creation here, whereas the TrueType factories ignore it.
        return l->init() && l->setBMFontFilePath(fntFilePath, imageOffset);
    });
}

// m_utf16 is what gets laid out and m_text is what getString() returns, so the two must change
// together.
void Label::presetText(const std::string& text, const TextLayout::Settings& settings) {
    m_settings = settings;
    m_text = text;
    m_utf16 = utf8ToUtf16(text);
}

Label::Label() = default;

Label::~Label() = default;

bool Label::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

// Null is a valid state: relayout() then sets a zero size and draw() returns at once.
void Label::setAtlas(FontAtlas* atlas) {
    m_atlas.reset(atlas);
}

bool Label::useTrueTypeFile(const std::string& path, float size) {
    // Atlases exist for whole pixel sizes: 12.4 becomes 12 and 12.5 becomes 13. A size that rounds
    // to 0 or less never reaches the cache and leaves no atlas.
    int pixels = static_cast<int>(std::lround(size));
    FontAtlas* atlas = pixels > 0 ? FontAtlasCache::getFontAtlasTTF(path, pixels) : nullptr;
    setAtlas(atlas);
    relayout();
    return atlas != nullptr;
}

// Kind and configuration are kept even when the font fails, so a later setSystemFontSize() tries
// the same file again.
bool Label::setTTFConfig(const TTFConfig& config) {
    m_ttfConfig = config;
    m_fontKind = FontKind::TrueType;
    m_bmFontPath.clear();
    return useTrueTypeFile(config.fontFilePath, config.fontSize);
}

bool Label::setBMFontFilePath(const std::string& fntFilePath, const Vec2& imageOffset) {
    m_fontKind = FontKind::Bitmap;
    m_bmFontPath = fntFilePath;
    m_bmImageOffset = imageOffset;
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(fntFilePath, imageOffset);
    setAtlas(atlas);
    relayout();
    return atlas != nullptr;
}

void Label::setSystemFontName(const std::string& fontName) {
    m_systemFontName = fontName;
    m_fontKind = FontKind::TrueType;
    m_bmFontPath.clear();
    // A name with a font ending still needs an existing file; "Arial" and an absent "x.ttf" both
    // lead to the default file.
    bool isFile = namesFontFile(fontName) && FileUtils::getInstance()->isFileExist(fontName);
    m_ttfConfig.fontFilePath = isFile ? fontName : defaultSystemFontFile();
    useTrueTypeFile(m_ttfConfig.fontFilePath, m_ttfConfig.fontSize);
}

void Label::setSystemFontSize(float fontSize) {
    m_ttfConfig.fontSize = fontSize;
    // The atlas stays as it is; the stored size takes effect if setSystemFontName() later switches
    // the label to TrueType.
    if (m_fontKind == FontKind::Bitmap) {
        return;
    }
    // For a label that never had a font, setting a size is enough to give it the default system
    // font.
    if (m_fontKind == FontKind::None) {
        m_fontKind = FontKind::TrueType;
        m_ttfConfig.fontFilePath = defaultSystemFontFile();
    }
    useTrueTypeFile(m_ttfConfig.fontFilePath, fontSize);
}

void Label::setString(const std::string& text) {
    m_text = text;
    // A character above U+FFFF becomes two units, so getStringLength() is 2 for a single emoji.
    m_utf16 = utf8ToUtf16(text);
    relayout();
}

void Label::setAlignment(TextHAlignment hAlignment) {
    m_settings.hAlignment = hAlignment;
    relayout();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    m_settings.hAlignment = hAlignment;
    m_settings.vAlignment = vAlignment;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment) {
    setAlignment(hAlignment, m_settings.vAlignment);
}

void Label::setVerticalAlignment(TextVAlignment vAlignment) {
    setAlignment(m_settings.hAlignment, vAlignment);
}

void Label::setMaxLineWidth(float width) {
    m_settings.maxLineWidth = width;
    relayout();
}

void Label::setDimensions(float width, float height) {
    m_settings.dimensions = Size(width, height);
    relayout();
}

void Label::setLineHeight(float height) {
    m_settings.lineHeight = height;
    relayout();
}

void Label::updateContent() {
    relayout();
}

// The content size is read after the layout because it comes from it. Colouring waits for the next
// draw, so several setters in a row cost one layout each but a single colour pass.
void Label::relayout() {
    m_layout.layout(m_atlas.get(), m_utf16, m_settings);
    setContentSize(m_atlas ? m_layout.getContentSize() : Size::ZERO);
    m_colorDirty = true;
}

void Label::setColor(const Color3B& color) {
    Node::setColor(color);
    m_colorDirty = true;
}

void Label::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    m_colorDirty = true;
}

void Label::setOpacityModifyRGB(bool modify) {
    m_opacityModifyRGB = modify;
    m_colorDirty = true;
}

// The products are computed as unsigned, so they cannot overflow a byte before the division. Red
// 200 at opacity 128 gives 25600 / 255, cut to 100, with alpha 128.
Color4B Label::getBaseColor() const {
    Color3B color = getDisplayedColor();
    unsigned opacity = getDisplayedOpacity();
    if (m_opacityModifyRGB) {
        return Color4B(static_cast<uint8_t>(color.r * opacity / 255),
                       static_cast<uint8_t>(color.g * opacity / 255),
                       static_cast<uint8_t>(color.b * opacity / 255), static_cast<uint8_t>(opacity));
    }
    return Color4B(color, static_cast<uint8_t>(opacity));
}

// The index counts quads, not text units: in "a\nb" the letter b is unit 2 but quad 1, as the line
// break has no quad. The colour lasts until updateColor() next runs, so lasting letter colours
// belong in an override of it.
void Label::setLetterQuadColor(int index, const Color4B& color) {
    std::vector<Quad>& quads = m_layout.getQuads();
    if (index < 0 || static_cast<size_t>(index) >= quads.size()) {
        return;
    }
    quads[static_cast<size_t>(index)].setColor(color.r, color.g, color.b, color.a);
}

void Label::updateColor() {
    Color4B color = getBaseColor();
    for (Quad& quad : m_layout.getQuads()) {
        quad.setColor(color.r, color.g, color.b, color.a);
    }
}

void Label::draw(Renderer& renderer, const Mat4& transform) {
    // Returning here leaves m_colorDirty set, so the colours are still applied at the first draw
    // that has quads.
    if (m_atlas == nullptr || m_layout.getQuads().empty()) {
        return;
    }
    Color3B displayedColor = getDisplayedColor();
    uint8_t displayedOpacity = getDisplayedOpacity();
    // The flag covers changes made through this label's setters and layouts; the comparisons catch
    // a displayed colour or opacity that changed by another route.
    if (m_colorDirty || displayedColor != m_appliedColor || displayedOpacity != m_appliedOpacity) {
        updateColor();
        m_appliedColor = displayedColor;
        m_appliedOpacity = displayedOpacity;
        m_colorDirty = false;
    }
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP);
    const std::vector<Quad>& quads = m_layout.getQuads();
    // Runs parallel to the quads: pages[i] is the atlas page of quads[i].
    const std::vector<int>& pages = m_layout.getQuadPages();
    // Consecutive letters on one atlas page go as one run.
    size_t start = 0;
    while (start < quads.size()) {
        // Starting one past start means each run holds at least one quad and the outer loop
        // advances. Text order is kept: pages 0, 0, 1, 0 give three runs, of 2, 1 and 1 quads.
        size_t end = start + 1;
        while (end < quads.size() && pages[end] == pages[start]) {
            ++end;
        }
        renderer.drawQuads(&quads[start], end - start, m_atlas->getTexture(pages[start]), state, m_blendFunc,
                           transform);
        start = end;
    }
}

}  // namespace engine
