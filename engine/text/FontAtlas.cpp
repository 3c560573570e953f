/*
 * Supplies glyph pictures packed in texture pages, together with the place and metrics of each
 * letter. An atlas from a TrueType font starts with one blank page and draws letters when
 * prepareLetters first meets them, packing them in rows and uploading the changed part. An atlas
 * from a bitmap font loads its pages and letters at creation and gains none later. Either way,
 * getLetterDefinition gives a letter's rectangle and page number, and getTexture the picture for
 * that number. FontAtlasCache shares atlases by file and size or offset.
 */
#include "engine/text/FontAtlas.h"

#include <map>
#include <new>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileUtils.h"
#include "engine/text/BMFontConfiguration_internal.h"
#include "engine/text/FontFreeType.h"

namespace engine {

namespace {

// Blank pixels around every glyph so that linear filtering never picks up a neighbour.
constexpr int kPadding = 2;

// Never destroyed: what a process leaves in it at exit must not be released after its GL
// context is gone (destroyInstance() empties it while there is one).
std::map<std::string, RefPtr<FontAtlas>>& atlases() {
    static auto* instance = new std::map<std::string, RefPtr<FontAtlas>>();
    return *instance;
}

}  // namespace

FontAtlas::FontAtlas() = default;

// Defined here, where FontFreeType and BMFontConfiguration are complete types, because destroying
// an owned object needs its full definition.
FontAtlas::~FontAtlas() = default;

FontAtlas* FontAtlas::createWithTTF(const std::string& path, int pixelSize) {
    std::unique_ptr<FontFreeType> font = FontFreeType::create(path, pixelSize);
    if (!font) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) FontAtlas(), [&](FontAtlas* atlas) {
        // Read before the move, which leaves `font` empty.
        atlas->m_lineHeight = font->getLineHeight();
        atlas->m_font = std::move(font);
        return atlas->addPage();
    });
}

FontAtlas* FontAtlas::createWithBMFont(const std::string& path, const Vec2& imageOffset) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    std::string text = files->getDataFromFile(fullPath);
    if (text.empty()) {
        logError("engine", "bitmap font %s is missing or empty", fullPath.c_str());
        return nullptr;
    }
    auto configuration = std::make_unique<BMFontConfiguration>();
    if (!configuration->parse(text, fullPath)) {
        return nullptr;
    }
    std::string folder;
    // Keeps the slash, so "fonts/a.fnt" gives "fonts/" and a page name can be appended directly.
    // Without a slash the folder stays empty.
    size_t slash = fullPath.rfind('/');
    if (slash != std::string::npos) {
        folder = fullPath.substr(0, slash + 1);
    }
    // Held by a plain pointer until the autoreleased call at the end, so each failure in between
    // has to release it by hand.
    auto* atlas = new (std::nothrow) FontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    atlas->m_bitmapFont = true;
    atlas->m_lineHeight = static_cast<float>(configuration->getLineHeight());
    // Page ids may be sparse; atlas pages are numbered by their order.
    std::map<int, int> pageIndex;
    // The pages come in ascending id order: ids 0 and 5 become atlas pages 0 and 1.
    for (const auto& [id, file] : configuration->getPages()) {
        Texture2D* texture = TextureCache::getInstance()->addImage(folder + file);
        if (texture == nullptr) {
            logError("engine", "bitmap font %s: page %d picture %s cannot be loaded", fullPath.c_str(), id,
                     file.c_str());
            atlas->release();
            return nullptr;
        }
        pageIndex[id] = static_cast<int>(atlas->m_pages.size());
        atlas->m_pages.emplace_back(texture);
    }
    for (const auto& [codePoint, glyph] : configuration->getGlyphs()) {
        // Always finds an entry, because parse refuses a glyph whose page is not listed.
        int page = pageIndex[glyph.page];
        Texture2D* texture = atlas->m_pages[static_cast<size_t>(page)].get();
        float u = static_cast<float>(glyph.x) + imageOffset.x;
        float v = static_cast<float>(glyph.y) + imageOffset.y;
        // This check waits until now because the picture sizes are known only once the textures
        // are loaded. Touching the edge is allowed: u = 240 with width 16 fits a picture 256
        // pixels wide. One glyph outside refuses the whole font.
        if (u < 0 || v < 0 ||
            u + static_cast<float>(glyph.width) > static_cast<float>(texture->getPixelsWide()) ||
            v + static_cast<float>(glyph.height) > static_cast<float>(texture->getPixelsHigh())) {
            logError("engine", "bitmap font %s: char %u lies outside its page picture", fullPath.c_str(),
                     static_cast<unsigned>(codePoint));
            atlas->release();
            return nullptr;
        }
        FontLetterDefinition definition;
        definition.u = u;
        definition.v = v;
        definition.width = static_cast<float>(glyph.width);
        definition.height = static_cast<float>(glyph.height);
        definition.offsetX = static_cast<float>(glyph.xOffset);
        definition.offsetY = static_cast<float>(glyph.yOffset);
        definition.xAdvance = static_cast<float>(glyph.xAdvance);
        definition.page = page;
        definition.valid = true;
        atlas->m_letters[codePoint] = definition;
    }
    // Kept for getKerning, which still looks up its pairs there.
    atlas->m_bitmapConfiguration = std::move(configuration);
    return autoreleased(atlas);
}

// Starts a blank page and makes it the one being filled. m_pagePixels holds the pixels of the last
// page only, so changes to the previous page must be uploaded before this call.
bool FontAtlas::addPage() {
    auto texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    if (!texture) {
        return false;
    }
    // Four bytes per pixel, all zero, which is fully transparent.
    m_pagePixels.assign(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
    if (!texture->initWithData(m_pagePixels.data(), kPageSize, kPageSize)) {
        return false;
    }
    m_pages.push_back(std::move(texture));
    m_penX = kPadding;
    m_penY = kPadding;
    m_shelfHeight = 0;
    // -1 marks that no rows await upload; the texture has just been created from the same blank
    // pixels.
    m_dirtyTop = m_dirtyBottom = -1;
    return true;
}

// Draws one letter into the last page's buffer and records where it went. The texture does not
// change until uploadDirtyRows runs.
bool FontAtlas::addGlyph(char32_t codePoint) {
    FontLetterDefinition definition;
    FontFreeType::Bitmap bitmap;
    if (!m_font->renderGlyph(codePoint, bitmap)) {
        // Records an invalid entry, so prepareLetters does not try this letter again for each text
        // that contains it.
        m_letters[codePoint] = definition;
        return false;
    }
    definition.valid = true;
    definition.xAdvance = bitmap.advance;
    definition.offsetX = static_cast<float>(bitmap.left);
    // Converts a height above the baseline to a distance below the line's top: an ascender of 20
    // and a top of 15 give 5.
    definition.offsetY = m_font->getAscender() - static_cast<float>(bitmap.top);
    definition.width = static_cast<float>(bitmap.width);
    definition.height = static_cast<float>(bitmap.height);
    // A glyph without pixels, such as a space, keeps its advance but takes no room on the page.
    if (bitmap.width > 0 && bitmap.height > 0) {
        if (bitmap.width + 2 * kPadding > kPageSize || bitmap.height + 2 * kPadding > kPageSize) {
            definition.width = definition.height = 0;  // absurd sizes draw blank
        } else {
            // Starts a new row below the tallest glyph of the current one: with the pen at y = 2
            // and a tallest glyph of 30, the next row begins at 2 + 30 + 2 = 34.
            if (m_penX + bitmap.width + kPadding > kPageSize) {
                m_penX = kPadding;
                m_penY += m_shelfHeight + kPadding;
                m_shelfHeight = 0;
            }
            // Tested after the row change, which may have moved m_penY down. The upload must
            // precede addPage, which clears the pixel buffer and the dirty range. On the new page
            // the glyph fits, as its size plus padding was checked above.
            if (m_penY + bitmap.height + kPadding > kPageSize) {
                uploadDirtyRows();
                if (!addPage()) {
                    m_letters[codePoint] = FontLetterDefinition();
                    return false;
                }
            }
            // White, premultiplied: every channel is the coverage.
            for (int row = 0; row < bitmap.height; ++row) {
                for (int column = 0; column < bitmap.width; ++column) {
                    unsigned char c = bitmap.coverage[static_cast<size_t>(row * bitmap.width + column)];
                    size_t at = (static_cast<size_t>(m_penY + row) * kPageSize +
                                 static_cast<size_t>(m_penX + column)) *
                                4;
                    m_pagePixels[at] = m_pagePixels[at + 1] = m_pagePixels[at + 2] = m_pagePixels[at + 3] = c;
                }
            }
            // Taken only now, since the row or page change above may have moved the pen.
            definition.u = static_cast<float>(m_penX);
            definition.v = static_cast<float>(m_penY);
            definition.page = static_cast<int>(m_pages.size()) - 1;
            // Widens the range of changed rows, the bottom being exclusive. Two glyphs at y = 2
            // with heights 10 and 20 give 2 to 22, so 20 rows are uploaded.
            m_dirtyTop = m_dirtyTop < 0 ? m_penY : std::min(m_dirtyTop, m_penY);
            m_dirtyBottom = std::max(m_dirtyBottom, m_penY + bitmap.height);
            m_penX += bitmap.width + kPadding;
            m_shelfHeight = std::max(m_shelfHeight, bitmap.height);
        }
    }
    m_letters[codePoint] = definition;
    return true;
}

// Sends full-width rows, because these lie in one unbroken block of m_pagePixels, whereas a
// narrower rectangle would have gaps between its rows. Does nothing when no row has changed.
void FontAtlas::uploadDirtyRows() {
    if (m_dirtyTop < 0 || m_pages.empty()) {
        return;
    }
    m_pages.back()->updateWithData(&m_pagePixels[static_cast<size_t>(m_dirtyTop) * kPageSize * 4], 0,
                                   m_dirtyTop, kPageSize, m_dirtyBottom - m_dirtyTop);
    m_dirtyTop = m_dirtyBottom = -1;
}

// Call this before getLetterDefinition for any text in a TrueType font, as letters not yet drawn
// are reported as missing. Bitmap fonts have no m_font and return at once.
void FontAtlas::prepareLetters(const std::u32string& text) {
    if (!m_font) {
        return;
    }
    for (char32_t codePoint : text) {
        // Failed letters have an entry too and are skipped like the drawn ones.
        if (codePoint == U'\n' || m_letters.count(codePoint) != 0) {
            continue;
        }
        addGlyph(codePoint);
    }
    // One upload serves all the new letters of the text; addGlyph uploads earlier only when a page
    // fills up.
    uploadDirtyRows();
}

bool FontAtlas::getLetterDefinition(char32_t codePoint, FontLetterDefinition& out) const {
    auto found = m_letters.find(codePoint);
    // A letter never prepared and one the font could not draw look the same to the caller: false,
    // with `out` reset to defaults.
    if (found == m_letters.end() || !found->second.valid) {
        out = FontLetterDefinition();
        return false;
    }
    out = found->second;
    return true;
}

float FontAtlas::getKerning(char32_t left, char32_t right) const {
    if (m_bitmapConfiguration) {
        return static_cast<float>(m_bitmapConfiguration->getKerning(left, right));
    }
    return m_font ? m_font->getKerning(left, right) : 0.0f;
}

// `page` is the number held in a letter definition. Out of range gives null.
Texture2D* FontAtlas::getTexture(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= m_pages.size()) {
        return nullptr;
    }
    return m_pages[static_cast<size_t>(page)].get();
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const std::string& path, int pixelSize) {
    // The full path makes different names for the same file share one atlas, while each pixel size
    // gets its own, as the glyphs are drawn at that size.
    std::string key =
        "ttf:" + FileUtils::getInstance()->fullPathForFilename(path) + "#" + std::to_string(pixelSize);
    auto found = atlases().find(key);
    if (found != atlases().end()) {
        return found->second.get();
    }
    FontAtlas* atlas = FontAtlas::createWithTTF(path, pixelSize);
    // A failure is not remembered, so the next request tries to load the font again.
    if (atlas != nullptr) {
        atlases().emplace(key, atlas);
    }
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& path, const Vec2& imageOffset) {
    // The offset belongs in the key because it is already added to the stored letter positions, so
    // atlases with different offsets cannot be shared.
    std::string key = "fnt:" + FileUtils::getInstance()->fullPathForFilename(path) + "#" +
                      std::to_string(imageOffset.x) + "," + std::to_string(imageOffset.y);
    auto found = atlases().find(key);
    if (found != atlases().end()) {
        return found->second.get();
    }
    FontAtlas* atlas = FontAtlas::createWithBMFont(path, imageOffset);
    if (atlas != nullptr) {
        atlases().emplace(key, atlas);
    }
    return atlas;
}

// Drops the cache's references but leaves the map usable: a later request simply builds the atlas
// anew.
void FontAtlasCache::destroyInstance() {
    atlases().clear();
}

}  // namespace engine
