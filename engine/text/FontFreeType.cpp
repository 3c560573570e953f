/*
 * Opens a font file from memory at one pixel size and answers glyph, metric and kerning queries
 * from that face. create() hands out an object only once the face is open and sized, so the query
 * methods use the handle without testing it. Loading a glyph overwrites the face's one glyph slot,
 * which is why renderGlyph() copies pixels and metrics out before returning.
 */
#include "engine/text/FontFreeType.h"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

// One FreeType library for the process; faces come and go with their fonts.
FT_Library library() {
    // The initialiser runs once, so a failed start is remembered as null and create() then refuses
    // every font.
    static FT_Library instance = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) {
            logError("engine", "FreeType cannot be initialised");
            return static_cast<FT_Library>(nullptr);
        }
        return created;
    }();
    return instance;
}

}  // namespace

struct FontFreeType::Face {
    FT_Face handle = nullptr;

    // The handle is null until a face opens, so a font given up early in create() has nothing to
    // release.
    ~Face() {
        if (handle != nullptr) {
            FT_Done_Face(handle);
        }
    }
};

FontFreeType::FontFreeType() : m_face(std::make_unique<Face>()) {}

std::unique_ptr<FontFreeType> FontFreeType::create(const std::string& path, int pixelSize) {
    if (library() == nullptr || pixelSize <= 0 || pixelSize > 1024) {
        return nullptr;
    }
    std::unique_ptr<FontFreeType> font(new FontFreeType());
    // FT_New_Memory_Face does not copy the bytes, so they must be in the member before the face
    // opens and stay unchanged afterwards.
    font->m_data = FileUtils::getInstance()->getDataFromFile(path);
    if (font->m_data.empty()) {
        logError("engine", "font %s is missing or empty", path.c_str());
        return nullptr;
    }
    if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(font->m_data.data()),
                           static_cast<FT_Long>(font->m_data.size()), 0, &font->m_face->handle) != 0) {
        logError("engine", "font %s is not a readable font file", path.c_str());
        font->m_face->handle = nullptr;
        return nullptr;
    }
    FT_Select_Charmap(font->m_face->handle, FT_ENCODING_UNICODE);
    // A width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(font->m_face->handle, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        logError("engine", "font %s cannot be set to size %d", path.c_str(), pixelSize);
        return nullptr;
    }
    font->m_pixelSize = pixelSize;
    // These metrics follow the size set above, so they are read after it; a height of 1216 gives
    // 19 pixels.
    const FT_Size_Metrics& metrics = font->m_face->handle->size->metrics;
    // 26.6 fixed point.
    font->m_lineHeight = static_cast<float>(metrics.height) / 64.0f;
    font->m_ascender = static_cast<float>(metrics.ascender) / 64.0f;
    return font;
}

FontFreeType::~FontFreeType() = default;

bool FontFreeType::loadGlyph(char32_t codePoint) const {
    return FT_Load_Char(m_face->handle, codePoint, FT_LOAD_DEFAULT) == 0;
}

bool FontFreeType::hasGlyph(char32_t codePoint) const {
    // Index 0 is the missing-glyph entry.
    return FT_Get_Char_Index(m_face->handle, codePoint) != 0;
}

std::string FontFreeType::getFamilyName() const {
    return m_face->handle->family_name != nullptr ? m_face->handle->family_name : "";
}

bool FontFreeType::isBold() const {
    return (m_face->handle->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

bool FontFreeType::renderGlyph(char32_t codePoint, Bitmap& out) const {
    if (FT_Load_Char(m_face->handle, codePoint, FT_LOAD_RENDER) != 0) {
        return false;
    }
    FT_GlyphSlot slot = m_face->handle->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Rendered outlines come as top-down 8-bit coverage; anything else (bitmap strikes of a
    // strange font) draws blank rather than being read the wrong way.
    if (bitmap.rows > 0 &&
        (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < static_cast<int>(bitmap.width))) {
        return false;
    }
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // Rows are packed without padding. A space has no pixels: coverage stays empty, the loop is
    // skipped and the advance is still returned.
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    // The source steps by pitch and the target by width: with width 5 and pitch 8, row 2 is read
    // at offset 16 and written at offset 10.
    for (int row = 0; row < out.height; ++row) {
        std::memcpy(&out.coverage[static_cast<size_t>(row) * static_cast<size_t>(out.width)],
                    bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch,
                    static_cast<size_t>(out.width));
    }
    return true;
}

float FontFreeType::getKerning(char32_t left, char32_t right) const {
    if (!FT_HAS_KERNING(m_face->handle)) {
        return 0;
    }
    FT_Vector delta{0, 0};
    FT_UInt a = FT_Get_Char_Index(m_face->handle, left);
    FT_UInt b = FT_Get_Char_Index(m_face->handle, right);
    // A letter without its own glyph gets no kerning. A delta.x of -64 draws the pair one pixel
    // closer.
    if (a == 0 || b == 0 || FT_Get_Kerning(m_face->handle, a, b, FT_KERNING_DEFAULT, &delta) != 0) {
        return 0;
    }
    return static_cast<float>(delta.x) / 64.0f;
}

}  // namespace engine
