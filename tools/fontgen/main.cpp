// kestro-fontgen: writes a bitmap font (a text .fnt file and its page pictures) for the letters
// the game needs, rendered from a TrueType font.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FontGenerator.h"
#include "engine/base/Log.h"

namespace {

const char kArea[] = "kestro-fontgen";

const char kUsage[] =
    "usage: kestro-fontgen --font FONT.ttf [--size PIXELS] [--page-size PIXELS] [--spacing PIXELS]\n"
    "                      [--text FILE-OR-FOLDER]... -o OUTPUT.fnt\n"
    "  Renders printable ASCII, Japanese punctuation, hiragana and katakana, plus every letter\n"
    "  of the --text files (folders are read whole), into OUTPUT.fnt and OUTPUT_<n>.png.\n"
    "  Defaults: --size 30, --page-size 1024, --spacing 2.\n";

// Accepts a whole decimal number from 0 to 100000 and leaves `out` untouched otherwise. errno is
// cleared first because strtol sets it on overflow but does not reset it on success. `end == text`
// catches an empty word and `*end` a tail, so "30" gives 30 while "30px" and "-1" are refused. The
// upper bound keeps the cast to int lossless.
bool parseNumber(const char* text, int& out) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 100000) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fontgen::Options options;
    options.characters = fontgen::baseCharacters();
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Past the help flags an argument needs a value after it, so a lone last word ends here
        // with the usage text, whether or not it is a known option.
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const char* value = argv[++i];
        if (argument == "--font") {
            options.fontPath = value;
        } else if (argument == "-o") {
            options.outputPath = value;
        } else if (argument == "--text") {
            // The letters join the base set, so several --text options add up. The path is read at
            // once, before later arguments are looked at.
            if (!fontgen::collectCharactersFromPath(value, options.characters)) {
                return 1;
            }
        } else if (argument == "--size" || argument == "--page-size" || argument == "--spacing") {
            int number = 0;
            if (!parseNumber(value, number)) {
                engine::logError(kArea, "%s takes a whole number, not \"%s\"", argument.c_str(), value);
                return 2;
            }
            if (argument == "--size") {
                options.pixelSize = number;
            } else if (argument == "--page-size") {
                options.pageSize = number;
            } else {
                options.spacing = number;
            }
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Exit status 2 stands for a command line that cannot be used, 1 for reading or generating
    // that failed.
    if (options.fontPath.empty() || options.outputPath.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fontgen::Result result;
    if (!fontgen::generate(options, result)) {
        return 1;
    }
    engine::logInfo(kArea, "%s: %zu letters on %zu page(s)", options.outputPath.c_str(), result.glyphCount,
                    result.pageFiles.size());
    if (!result.missing.empty()) {
        std::string sample;
        for (size_t i = 0; i < result.missing.size() && i < 8; ++i) {
            char code[16];
            // Each entry starts with a space, as in " U+2603", so the list joins without
            // separators and the log call skips the first character with + 1. The longest code
            // point, U+10FFFF, needs ten bytes with space and terminator.
            std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(result.missing[i]));
            sample += code;
        }
        engine::logInfo(kArea, "%zu wanted letters are not in the font (%s%s)", result.missing.size(),
                        sample.c_str() + 1, result.missing.size() > 8 ? " ..." : "");
    }
    return 0;
}
