// Test support: a bitmap font (a text ".fnt" file and one page picture) rendered from a TrueType
// font with FreeType, so that bitmap-font labels are tested on real letters of the game's font.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/text/FontFreeType.h"

namespace kestro_test {

// Writes `folder` + `name` + ".fnt" and its page picture `name` + ".png" holding `letters` of the
// TrueType font `ttfPath` (resolved by FileUtils) at `pixelSize`: white letters whose alpha is the
// glyph coverage, in rows on a page 512 pixels wide. False with a reason when the font cannot be
// read, a letter cannot be rendered or a file cannot be written.
inline bool writeBitmapFont(const std::string& folder, const std::string& name, const std::string& ttfPath,
                            int pixelSize, const std::u32string& letters, std::string* error) {
    std::unique_ptr<engine::FontFreeType> font = engine::FontFreeType::create(ttfPath, pixelSize);
    if (font == nullptr) {
        *error = "cannot read " + ttfPath;
        return false;
    }
    constexpr int kPageWidth = 512;
    constexpr int kPadding = 1;
    struct Placed {
        char32_t letter;
        engine::FontFreeType::Bitmap bitmap;
        int x, y;
    };
    std::vector<Placed> placed;
    int penX = kPadding, penY = kPadding, rowHeight = 0;
    for (char32_t letter : letters) {
        Placed entry{letter, {}, 0, 0};
        if (!font->renderGlyph(letter, entry.bitmap)) {
            *error = "cannot render letter " + std::to_string(static_cast<unsigned>(letter));
            return false;
        }
        if (penX + entry.bitmap.width + kPadding > kPageWidth) {
            penX = kPadding;
            penY += rowHeight + kPadding;
            rowHeight = 0;
        }
        entry.x = penX;
        entry.y = penY;
        penX += entry.bitmap.width + kPadding;
        rowHeight = std::max(rowHeight, entry.bitmap.height);
        placed.push_back(std::move(entry));
    }
    const int pageHeight = penY + rowHeight + kPadding;

    std::vector<uint8_t> pixels(static_cast<size_t>(kPageWidth) * static_cast<size_t>(pageHeight) * 4, 0);
    for (const Placed& entry : placed) {
        for (int row = 0; row < entry.bitmap.height; ++row) {
            for (int column = 0; column < entry.bitmap.width; ++column) {
                const size_t at = (static_cast<size_t>(entry.y + row) * kPageWidth +
                                   static_cast<size_t>(entry.x + column)) *
                                  4;
                pixels[at] = pixels[at + 1] = pixels[at + 2] = 255;
                pixels[at + 3] =
                    entry.bitmap.coverage[static_cast<size_t>(row * entry.bitmap.width + column)];
            }
        }
    }
    engine::Image page;
    page.initWithRgbaData(std::move(pixels), kPageWidth, pageHeight, false);
    if (!page.saveToPngFile(folder + name + ".png")) {
        *error = "cannot write " + folder + name + ".png";
        return false;
    }

    const int ascender = static_cast<int>(std::lround(font->getAscender()));
    std::string fnt = "info face=\"" + name + "\" size=" + std::to_string(pixelSize) + " unicode=1\n";
    fnt += "common lineHeight=" + std::to_string(static_cast<int>(std::lround(font->getLineHeight()))) +
           " base=" + std::to_string(ascender) + " scaleW=" + std::to_string(kPageWidth) +
           " scaleH=" + std::to_string(pageHeight) + " pages=1 packed=0\n";
    fnt += "page id=0 file=\"" + name + ".png\"\n";
    fnt += "chars count=" + std::to_string(placed.size()) + "\n";
    for (const Placed& entry : placed) {
        fnt += "char id=" + std::to_string(static_cast<unsigned>(entry.letter)) +
               " x=" + std::to_string(entry.x) + " y=" + std::to_string(entry.y) +
               " width=" + std::to_string(entry.bitmap.width) +
               " height=" + std::to_string(entry.bitmap.height) +
               " xoffset=" + std::to_string(entry.bitmap.left) +
               " yoffset=" + std::to_string(ascender - entry.bitmap.top) +
               " xadvance=" + std::to_string(static_cast<int>(std::lround(entry.bitmap.advance))) +
               " page=0 chnl=15\n";
    }
    std::ofstream out(folder + name + ".fnt", std::ios::binary);
    out << fnt;
    if (!out) {
        *error = "cannot write " + folder + name + ".fnt";
        return false;
    }
    return true;
}

}  // namespace kestro_test
