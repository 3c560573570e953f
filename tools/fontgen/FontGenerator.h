// kestro-fontgen: bitmap fonts for the game's bitmap-font labels. Renders the letters a game
// needs from a TrueType font with FreeType (through engine::FontFreeType, so the letters are
// the very pictures the engine's TrueType labels draw), packs them into page pictures and writes
// the text ".fnt" description that engine::BMFontConfiguration reads. Depends on the engine's
// text, PNG writer and log; no GL.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace fontgen {

// Code points a font of the game always offers: printable ASCII, the Japanese punctuation
// (CJK symbols and punctuation, full-width forms), hiragana, katakana and the general
// punctuation the texts use (dashes, quotes, ellipsis, reference mark).
std::set<char32_t> baseCharacters();

// Adds every letter of the UTF-8 `text` (line breaks, tabs and other control characters are
// not letters). Returns the number of malformed UTF-8 sequences, which add nothing; when there
// are some and `firstBadLine` is given, it receives the line (from 1) of the first.
size_t collectCharacters(const std::string& text, std::set<char32_t>& into, size_t* firstBadLine = nullptr);

// Adds the letters of a text file, or of every file under a folder (names starting with "."
// skipped). A missing path is an error (false, one line naming it); malformed UTF-8 is a
// warning naming the file and line, and the rest of the file still counts.
bool collectCharactersFromPath(const std::string& path, std::set<char32_t>& into);

struct Options {
    std::string fontPath;           // TrueType or OpenType file
    int pixelSize = 30;             // em size in pixels
    int pageSize = 1024;            // pages are square, this many pixels wide
    int spacing = 2;                // empty pixels around every letter picture
    std::string outputPath;         // the .fnt file; pages are <stem>_<n>.png beside it
    std::set<char32_t> characters;  // wanted letters; those the font lacks are left out
};

struct Result {
    size_t glyphCount = 0;               // letters written (the space included)
    std::vector<char32_t> missing;       // wanted letters the font has no glyph for
    std::vector<std::string> pageFiles;  // file names of the pages, beside the .fnt
};

// Renders and writes the font. Every file is first written under a temporary name and only
// then renamed into place, the .fnt last, so a run that cannot write leaves any earlier font
// whole. False, after one line
// naming the reason, when the font cannot be read or set to the size, the options are out of
// range, a letter is larger than a page, or a file cannot be written.
bool generate(const Options& options, Result& result);

}  // namespace fontgen
