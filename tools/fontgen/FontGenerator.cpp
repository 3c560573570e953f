/*
 * Builds a bitmap font, a .fnt text file with PNG pages, from the letters that texts use. Letters
 * are gathered into an ordered set, either from fixed ranges or by reading files and folders, and
 * generation then renders each with FreeType, packs the bitmaps onto pages, paints the pages and
 * describes them in the .fnt. The glyph list keeps code point order throughout, while packing
 * sorts pointers to it and writes the positions back through them. Output is staged under
 * temporary names until all of it has been written.
 */
#include "FontGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/TextUtils.h"

namespace fontgen {

namespace {

const char kArea[] = "kestro-fontgen";
constexpr char32_t kReplacement = 0xFFFD;

// The space counts as a letter; C0 and C1 controls, DEL and U+FFFD do not, so neither tabs nor
// marks of bad bytes ask the font for a glyph.
bool isLetter(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != kReplacement;
}

// U+FFFD that the text really holds, as opposed to the ones the conversion puts in for bad bytes.
size_t literalReplacements(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("\xEF\xBF\xBD"); at != std::string::npos;
         at = text.find("\xEF\xBF\xBD", at + 3)) {
        ++count;
    }
    return count;
}

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// An unreadable file costs only a warning, so one bad file does not stop the rest of a folder from
// being collected.
void addFile(const std::filesystem::path& path, std::set<char32_t>& into) {
    std::string text;
    if (!readWhole(path.string(), text)) {
        engine::logWarning(kArea, "%s: cannot be read; its letters are left out", path.string().c_str());
        return;
    }
    size_t line = 0;
    // `line` receives the first bad line, while `bad` counts the malformed places in the whole
    // file.
    size_t bad = collectCharacters(text, into, &line);
    if (bad > 0) {
        engine::logWarning(kArea, "%s:%zu: %zu malformed UTF-8 sequence(s) left out", path.string().c_str(),
                           line, bad);
    }
}

// One letter rendered by FreeType, and where it goes.
struct Glyph {
    char32_t codePoint = 0;
    engine::FontFreeType::Bitmap bitmap;
    int page = 0, x = 0, y = 0;
};

// Shelf packing, tallest letters first so that each shelf wastes little height.
int pack(std::vector<Glyph*>& glyphs, int pageSize, int spacing) {
    // Equal heights are ordered by code point, so the same letters and font give the same layout
    // on each run.
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) {
        return a->bitmap.height != b->bitmap.height ? a->bitmap.height > b->bitmap.height
                                                    : a->codePoint < b->codePoint;
    });
    int page = 0, x = spacing, y = spacing, shelf = 0;
    for (Glyph* glyph : glyphs) {
        const int width = glyph->bitmap.width, height = glyph->bitmap.height;
        if (width == 0 || height == 0) {
            continue;  // blanks take no room
        }
        // With a page of 64, spacing 1 and letters 30 by 20, the first two go to x = 1 and x = 32.
        // The third would need 63 + 30 + 1 = 94, so it starts a shelf at y = 1 + 20 + 1 = 22.
        if (x + width + spacing > pageSize) {
            x = spacing;
            y += shelf + spacing;
            shelf = 0;
        }
        // In the same example the fourth shelf would start at y = 64, so its first letter moves to
        // a new page. The caller must have refused letters that do not fit an empty page, because
        // the position is not tested again after this reset.
        if (y + height + spacing > pageSize) {
            ++page;
            x = spacing;
            y = spacing;
            shelf = 0;
        }
        glyph->page = page;
        glyph->x = x;
        glyph->y = y;
        x += width + spacing;
        // After the sort the first letter of a shelf is its tallest, so it alone sets the shelf's
        // height.
        shelf = std::max(shelf, height);
    }
    // Letters without pixels keep page 0, and a run of nothing but blanks still gives one page.
    return page + 1;
}

// The family name stands between double quotes in the info line, where a quote of its own would
// end the value early.
std::string withoutQuotes(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '"' ? '\'' : c;  // the .fnt format has no escape for quotes
    }
    return out;
}

}  // namespace

std::set<char32_t> baseCharacters() {
    std::set<char32_t> set;
    // Both ends are included.
    auto range = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) {
            set.insert(c);
        }
    };
    range(0x20, 0x7E);      // ASCII
    range(0x2010, 0x2027);  // dashes, quotes, ellipsis
    range(0x2030, 0x203B);  // per mille, primes, reference mark
    range(0x3000, 0x303F);  // CJK symbols and punctuation: 、。「」『』〜
    range(0x3041, 0x3096);  // hiragana
    // U+3097 and U+3098 are unassigned, hence the gap after the previous range.
    range(0x3099, 0x309F);
    range(0x30A0, 0x30FF);  // katakana, the middle dot and the long vowel mark
    range(0xFF01, 0xFF5E);  // full-width forms: ！？（）０-９Ａ-Ｚ
    range(0xFF61, 0xFF65);  // half-width punctuation
    set.insert(0x2661);     // hearts and notes that dialogue uses
    set.insert(0x2665);
    set.insert(0x266A);
    return set;
}

// Returns how many malformed places were replaced and still collects the good letters around them.
// `firstBadLine` may be null and is left untouched when nothing is wrong, so the caller should
// give it a starting value.
size_t collectCharacters(const std::string& text, std::set<char32_t>& into, size_t* firstBadLine) {
    size_t bad = 0;
    size_t lineNumber = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::u32string letters = engine::utf8ToUtf32(line);
        size_t replacements = static_cast<size_t>(std::count(letters.begin(), letters.end(), kReplacement));
        size_t literal = literalReplacements(line);
        // A line with one real U+FFFD and one stray byte converts to two replacements; with one
        // literal, the difference of 1 is what counts as bad.
        if (replacements > literal) {
            // `bad` is still 0 only at the first faulty line, so later ones do not overwrite the
            // number.
            if (bad == 0 && firstBadLine != nullptr) {
                *firstBadLine = lineNumber;
            }
            bad += replacements - literal;
        }
        for (char32_t c : letters) {
            if (isLetter(c)) {
                into.insert(c);
            }
        }
    }
    return bad;
}

// Fails only when the path does not exist or a folder cannot be listed; files that cannot be read
// are warned about and passed over.
bool collectCharactersFromPath(const std::string& path, std::set<char32_t>& into) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        engine::logError(kArea, "%s: no such file or folder", path.c_str());
        return false;
    }
    // A file named directly is read even if its name starts with a dot, as the filter below
    // applies only to what is found inside a folder.
    if (!std::filesystem::is_directory(status)) {
        addFile(path, into);
        return true;
    }
    std::vector<std::filesystem::path> files;
    // A failed step ends the loop through `error`, which is examined afterwards, before any file
    // is read.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory()) {
                // Must happen before the iterator moves on, or it would descend into the hidden
                // folder.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    if (error) {
        engine::logError(kArea, "%s: cannot be listed (%s)", path.c_str(), error.message().c_str());
        return false;
    }
    // The order of a directory listing is unspecified; sorting keeps the warnings in the same
    // order between runs.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        addFile(file, into);
    }
    return true;
}

// Letters the font lacks are listed in `result.missing` and do not make the call fail. After a
// failure `result` may be partly filled, but its glyph count is still unset.
bool generate(const Options& options, Result& result) {
    result = Result();
    if (options.pixelSize < 4 || options.pixelSize > 256 || options.pageSize < 64 ||
        options.pageSize > 8192 || options.spacing < 0 || options.spacing > 16) {
        engine::logError(kArea, "size %d, page size %d or spacing %d is out of range (4-256, 64-8192, 0-16)",
                         options.pixelSize, options.pageSize, options.spacing);
        return false;
    }
    std::filesystem::path output(options.outputPath);
    // A bare ".fnt" is refused too, since the standard library treats it as a name without an
    // extension.
    if (output.filename().empty() || output.extension() != ".fnt") {
        engine::logError(kArea, "%s: the output must be a .fnt file", options.outputPath.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::path fontPath = std::filesystem::absolute(options.fontPath, error);
    if (error || !std::filesystem::is_regular_file(fontPath, error) ||
        std::filesystem::file_size(fontPath, error) == 0) {
        engine::logError(kArea, "%s: cannot read the font", options.fontPath.c_str());
        return false;
    }
    std::unique_ptr<engine::FontFreeType> font =
        engine::FontFreeType::create(fontPath.string(), options.pixelSize);
    if (!font) {
        engine::logError(kArea, "%s: not a font FreeType can read at %d pixels", options.fontPath.c_str(),
                         options.pixelSize);
        return false;
    }
    // Whole pixels, as the .fnt format stores them; the engine's TrueType labels round the same.
    const int lineHeight = static_cast<int>(std::lround(font->getLineHeight()));
    const int base = static_cast<int>(std::lround(font->getAscender()));

    std::vector<Glyph> glyphs;
    for (char32_t c : options.characters) {
        Glyph glyph;
        glyph.codePoint = c;
        if (!font->hasGlyph(c) || !font->renderGlyph(c, glyph.bitmap)) {
            result.missing.push_back(c);
            continue;
        }
        // Upholds what pack relies on: with a page of 64 and spacing 1, a letter may be at most 62
        // pixels wide or high.
        if (glyph.bitmap.width + 2 * options.spacing > options.pageSize ||
            glyph.bitmap.height + 2 * options.spacing > options.pageSize) {
            engine::logError(kArea, "U+%04X is %dx%d pixels, larger than a page of %d",
                             static_cast<unsigned>(c), glyph.bitmap.width, glyph.bitmap.height,
                             options.pageSize);
            return false;
        }
        glyphs.push_back(std::move(glyph));
    }
    // Taken only now that `glyphs` has stopped growing, because a reallocation would leave the
    // pointers dangling.
    std::vector<Glyph*> order;
    for (Glyph& glyph : glyphs) {
        order.push_back(&glyph);
    }
    const int pages = glyphs.empty() ? 1 : pack(order, options.pageSize, options.spacing);

    // Every file is first written under a temporary name; only when all are written are they
    // renamed into place, the .fnt last.
    const std::string stem = output.stem().string();
    const std::filesystem::path folder = output.parent_path();
    if (!folder.empty()) {
        // The error is not examined here; a folder that could not be made shows up when the first
        // page fails to save.
        std::filesystem::create_directories(folder, error);
    }
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged;  // temporary, target
    // Also runs after a failed rename. Files already renamed no longer exist under their temporary
    // name, and removing a missing file is not an error.
    auto discardStaged = [&] {
        for (const auto& [temporary, target] : staged) {
            std::filesystem::remove(temporary, error);
        }
    };
    // Pages: white letters whose alpha is the coverage.
    const size_t side = static_cast<size_t>(options.pageSize);
    for (int page = 0; page < pages; ++page) {
        std::vector<uint8_t> pixels(side * side * 4, 0);
        // Colour is white even where alpha stays 0, so blending neighbouring pixels when the page
        // is scaled brings no dark rim to the letters.
        for (size_t i = 0; i < side * side; ++i) {
            pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 255;
        }
        for (const Glyph& glyph : glyphs) {
            const engine::FontFreeType::Bitmap& bitmap = glyph.bitmap;
            if (glyph.page != page || bitmap.width == 0 || bitmap.height == 0) {
                continue;
            }
            for (int row = 0; row < bitmap.height; ++row) {
                for (int column = 0; column < bitmap.width; ++column) {
                    // On a page of 64, row 2 and column 3 of a letter at x = 32, y = 1 give (3 *
                    // 64 + 35) * 4 = 908, and its alpha is byte 911.
                    size_t at =
                        (static_cast<size_t>(glyph.y + row) * side + static_cast<size_t>(glyph.x + column)) *
                        4;
                    pixels[at + 3] = bitmap.coverage[static_cast<size_t>(row * bitmap.width + column)];
                }
            }
        }
        engine::Image image;
        image.initWithRgbaData(std::move(pixels), options.pageSize, options.pageSize, false);
        std::string name = stem + "_" + std::to_string(page) + ".png";
        std::filesystem::path temporary = folder / (name + ".tmp");
        // Listed before saving, so a half-written file is removed as well if the save fails.
        staged.emplace_back(temporary, folder / name);
        if (!image.saveToPngFile(temporary.string())) {
            engine::logError(kArea, "%s: cannot be written", (folder / name).string().c_str());
            discardStaged();
            return false;
        }
        // The bare name without the folder, as the page lines of the .fnt quote it.
        result.pageFiles.push_back(name);
    }

    std::ostringstream fnt;
    fnt << "info face=\"" << withoutQuotes(font->getFamilyName()) << "\" size=" << options.pixelSize
        << " bold=" << (font->isBold() ? 1 : 0) << " italic=0"
        << " charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << options.spacing
        << "," << options.spacing << " outline=0\n";
    fnt << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << options.pageSize
        << " scaleH=" << options.pageSize << " pages=" << pages
        << " packed=0 alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4\n";
    for (int page = 0; page < pages; ++page) {
        fnt << "page id=" << page << " file=\"" << result.pageFiles[static_cast<size_t>(page)] << "\"\n";
    }
    fnt << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& glyph : glyphs) {  // in code point order: the set was sorted
        const engine::FontFreeType::Bitmap& bitmap = glyph.bitmap;
        // The vertical offset runs down from the top of the line: with a base of 26 and a bitmap
        // top of 20 the letter starts 6 pixels down. Blanks are listed too, with zero size,
        // because their advance is still needed to move the pen.
        fnt << "char id=" << static_cast<unsigned>(glyph.codePoint) << " x=" << glyph.x << " y=" << glyph.y
            << " width=" << bitmap.width << " height=" << bitmap.height << " xoffset=" << bitmap.left
            << " yoffset=" << (base - bitmap.top) << " xadvance=" << std::lround(bitmap.advance)
            << " page=" << glyph.page << " chnl=15\n";
    }
    // Kerning between the ASCII letters the font pairs (CJK text is set without kerning).
    std::vector<std::string> kernings;
    // Walks ordered pairs, since the kerning of "AV" and of "VA" may differ. The lines are
    // collected first because their count has to precede them.
    for (const Glyph& left : glyphs) {
        for (const Glyph& right : glyphs) {
            if (left.codePoint > 0x7E || right.codePoint > 0x7E) {
                continue;
            }
            // Amounts that round to zero are dropped: 0.4 gives no line, -0.6 gives -1.
            long amount = std::lround(font->getKerning(left.codePoint, right.codePoint));
            if (amount != 0) {
                kernings.push_back("kerning first=" + std::to_string(left.codePoint) + " second=" +
                                   std::to_string(right.codePoint) + " amount=" + std::to_string(amount));
            }
        }
    }
    fnt << "kernings count=" << kernings.size() << "\n";
    for (const std::string& line : kernings) {
        fnt << line << "\n";
    }

    std::filesystem::path temporary = output;
    // Appended to the full name, giving "name.fnt.tmp", rather than replacing the extension.
    temporary += ".tmp";
    staged.emplace_back(temporary, output);
    {
        // The enclosing block closes this stream before the renames start.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << fnt.str();
        // Pushes buffered bytes out now, so that a full disk shows in the stream's state tested
        // next.
        out.flush();
        if (!out) {
            engine::logError(kArea, "%s: cannot be written", output.string().c_str());
            discardStaged();
            return false;
        }
    }
    // Goes in staging order, pages before the .fnt. A rename replaces an older file of the same
    // name.
    for (const auto& [from, to] : staged) {
        std::filesystem::rename(from, to, error);
        if (error) {
            // Logged before the cleanup, which reuses `error` and would overwrite the message.
            engine::logError(kArea, "%s: cannot be written (%s)", to.string().c_str(),
                             error.message().c_str());
            discardStaged();
            return false;
        }
    }
    // Counts blanks as well, matching the chars line of the .fnt.
    result.glyphCount = glyphs.size();
    return true;
}

}  // namespace fontgen
