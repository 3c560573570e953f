// The bitmap-font generator: the letters it collects, the fonts it writes as the engine reads
// them, and what it does with bad input.
#include "FontGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/wait.h>

#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/Label.h"
#include "engine/text/TextUtils.h"

namespace {

using engine::Label;
using engine::LetterInfo;
using engine::TextHAlignment;

constexpr const char* kGameFont = "fonts/Migu-1C-Bold.ttf";

// Lines of the prologue as the text window shows them.
const char kPrologue[] =
    "電車の扉が開くと、潮の匂いが胸いっぱいに流れ込んできた。\n"
    "「久しぶり！　……うわ、顔が疲れてる。東京の顔だ」\n"
    "Shiomi, and its twin lighthouses.";

// Resolves the font through the engine's own file search. The full path is needed because readFile
// opens it with a plain stream and the generator program receives it on a command line.
std::string gameFontPath() {
    return engine::FileUtils::getInstance()->fullPathForFilename(kGameFont);
}

// Binary mode keeps every byte as given, which the malformed UTF-8 and damaged font cases depend
// on. The stream closes on return, so the file is complete before the next step reads it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so callers that need the file to exist
// have to check that themselves.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The letters a .fnt file describes (its "char id=" lines), read as plain text.
std::set<char32_t> fntLetters(const std::string& fnt) {
    std::set<char32_t> letters;
    std::istringstream lines(fnt);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("char id=", 0) == 0) {
            // Eight is the length of "char id=". strtoul stops at the first character that is not
            // a digit, so a line starting "char id=28526 " gives 28526, which is U+6F6E (潮),
            // whatever follows it.
            letters.insert(static_cast<char32_t>(std::strtoul(line.c_str() + 8, nullptr, 10)));
        }
    }
    return letters;
}

// Only the line feed is dropped. Spaces and punctuation stay in the set, so the font is expected
// to hold them too.
std::set<char32_t> lettersOf(const std::string& text) {
    std::set<char32_t> letters;
    for (char32_t c : engine::utf8ToUtf32(text)) {
        if (c != U'\n') {
            letters.insert(c);
        }
    }
    return letters;
}

TEST(FontGeneratorCharacters, CollectsLettersAndCountsMalformedUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string letters;
        size_t bad;
        // Lines count from 1, and 0 means that nothing malformed was found.
        size_t firstBadLine;
    };
    // A malformed sequence counts once, not once per byte: the two bytes left of a cut-off
    // three-byte letter give 1, while the overlong pair and the later lone byte give 2. Letters
    // after the damage are still collected, as the "y" of the fourth case shows.
    const Case cases[] = {
        {"kana and ASCII over two lines", "あい\nab", U"abあい", 0, 0},
        {"line breaks, tabs and carriage returns are not letters", "a\tb\r\n\x01", U"ab", 0, 0},
        {"a truncated sequence on the second line", "ok\nx\xE3\x81", U"kox", 1, 2},
        {"an overlong slash and a stray continuation byte", "x\xC0\xAF\n\n\x80y", U"xy", 2, 1},
        {"a written replacement character is no error and no letter", "\xEF\xBF\xBDz", U"z", 0, 0},
        {"percent signs and braces are letters like any other", "%{s}", U"%s{}", 0, 0},
    };
    for (const Case& c : cases) {
        std::set<char32_t> letters;
        // Reset for each case, because clean texts expect 0 here and a line number left from an
        // earlier case would fail them.
        size_t line = 0;
        EXPECT_EQ(fontgen::collectCharacters(c.text, letters, &line), c.bad) << c.name;
        // Building a set from the expected string makes the order of its letters irrelevant.
        EXPECT_EQ(letters, std::set<char32_t>(c.letters.begin(), c.letters.end())) << c.name;
        EXPECT_EQ(line, c.firstBadLine) << c.name;
    }
}

TEST(FontGeneratorCharacters, BaseSetHoldsAsciiKanaAndJapanesePunctuation) {
    std::set<char32_t> base = fontgen::baseCharacters();
    for (char32_t c : std::u32string(U" ~Az09あんゔアンヴー・、。「」『』（）！？…〜")) {
        EXPECT_EQ(base.count(c), 1u) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(base.count(U'\n'), 0u);
    EXPECT_EQ(base.count(U'潮'), 0u);  // kanji come from the texts
}

TEST(FontGeneratorCharacters, FoldersAreReadWholeAndBadFilesOnlyWarn) {
    rendertest::TempDir temp;
    // The tree has a file at the top, one in a subfolder and one in a folder whose name starts
    // with a dot, so descending and skipping are both covered by a single call.
    std::filesystem::create_directories(temp.path() / "ep01");
    std::filesystem::create_directories(temp.path() / ".hidden");
    writeFile(temp.file("ep01/ch01.txt"), ": 潮見町\n");
    writeFile(temp.file("messages.txt"), "MS_SAVE_COMPLETE 保存しました\n\xFF\n");
    writeFile(temp.file(".hidden/skip.txt"), "隠");
    std::set<char32_t> letters;
    engine::LogCapture log;
    ASSERT_TRUE(fontgen::collectCharactersFromPath(temp.path().string(), letters));
    for (char32_t c : std::u32string(U"潮見町保存")) {
        EXPECT_EQ(letters.count(c), 1u) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(letters.count(U'隠'), 0u);
    EXPECT_TRUE(log.contains("messages.txt:2: 1 malformed UTF-8")) << log.text();

    // A path that does not exist makes the call return false, whereas a file with malformed bytes
    // above only logs a warning and the call still succeeds.
    EXPECT_FALSE(fontgen::collectCharactersFromPath(temp.file("absent"), letters));
    EXPECT_TRUE(log.contains("absent: no such file or folder")) << log.text();
}

// Adds generator options to the scene fixture, which provides the temporary folder, the scene and
// the rendered frames.
class FontGeneratorTest : public rendertest::SceneTest {
protected:
    // Builds options that are valid as they stand, so a test changes only the field it is about.
    // The base characters are always included, and sizes stay at the generator's defaults. The
    // output name also decides the page names: story.fnt gives story_0.png and so on.
    fontgen::Options optionsFor(const std::string& text) {
        fontgen::Options options;
        options.fontPath = gameFontPath();
        options.outputPath = temp.file("story.fnt");
        options.characters = fontgen::baseCharacters();
        fontgen::collectCharacters(text, options.characters);
        return options;
    }
};

// The generated font sets Japanese text exactly as the game's TrueType font does at the same
// size: the same letters, lines and positions, and (apart from the rasteriser's rounding at
// the edges) the same pixels.
TEST_F(FontGeneratorTest, GeneratedFontLaysOutJapaneseLikeTheTrueTypeFont) {
    fontgen::Options options = optionsFor(kPrologue);
    fontgen::Result result;
    ASSERT_TRUE(fontgen::generate(options, result));
    // Only the letters of the text are checked against the missing list, since the font may lack
    // some of the base characters without harm to this text.
    for (char32_t c : lettersOf(kPrologue)) {
        EXPECT_EQ(std::count(result.missing.begin(), result.missing.end(), c), 0) << static_cast<unsigned>(c);
    }
    ASSERT_FALSE(result.pageFiles.empty());
    EXPECT_EQ(result.pageFiles[0], "story_0.png");

    // The file must have one "char id=" line per glyph. A code point written twice would make the
    // set smaller than glyphCount.
    EXPECT_EQ(fntLetters(readFile(options.outputPath)).size(), result.glyphCount);
    engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasFNT(options.outputPath);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getPageCount(), result.pageFiles.size());

    Label* bitmap = Label::createWithBMFont(options.outputPath, kPrologue, TextHAlignment::Left, 540);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->isBitmapFont());
    // The size of 30 has to match the size the bitmap font was generated at, which is the
    // generator's default here because optionsFor sets none. With another size every measurement
    // below would differ.
    Label* trueType =
        Label::createWithTTF(engine::TTFConfig{kGameFont, 30}, kPrologue, TextHAlignment::Left, 540);
    ASSERT_NE(trueType, nullptr);

    EXPECT_GE(bitmap->getStringNumLines(), 4);  // the first line wraps at 540 pixels
    EXPECT_EQ(bitmap->getStringNumLines(), trueType->getStringNumLines());
    EXPECT_FLOAT_EQ(bitmap->getLineHeight(), trueType->getLineHeight());
    EXPECT_NEAR(bitmap->getContentSize().width, trueType->getContentSize().width, 1.0f);
    const std::vector<LetterInfo>& a = bitmap->getLettersInfo();
    const std::vector<LetterInfo>& b = trueType->getLettersInfo();
    // This has to stop the test on failure, because the loop indexes both lists with the same i.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].valid, b[i].valid) << "letter " << i;
        EXPECT_EQ(a[i].lineIndex, b[i].lineIndex) << "letter " << i;
        EXPECT_NEAR(a[i].position.x, b[i].position.x, 1.0f) << "letter " << i;
        EXPECT_NEAR(a[i].position.y, b[i].position.y, 1.0f) << "letter " << i;
        // Comparing the valid flags is not enough, since a letter absent from both fonts would
        // agree. Visible letters must therefore be valid in the bitmap font; line breaks, spaces
        // and the ideographic space U+3000 have nothing to draw and are exempt.
        if (a[i].utf16Char != u'\n' && a[i].utf16Char != u' ' && a[i].utf16Char != u'\u3000') {
            EXPECT_TRUE(a[i].valid) << "letter " << i << " has no picture in the bitmap font";
        }
    }

    for (Label* label : {bitmap, trueType}) {
        // Both labels sit at the same place and are shown one at a time, so the two frames can be
        // compared pixel by pixel.
        label->setPosition(50, 700);
        scene->addChild(label);
    }
    trueType->setVisible(false);
    engine::Image withBitmap = frame();
    bitmap->setVisible(false);
    trueType->setVisible(true);
    engine::Image withTrueType = frame();
    size_t differing = 0, inked = 0;
    const std::vector<uint8_t>& p = withBitmap.getPixels();
    const std::vector<uint8_t>& q = withTrueType.getPixels();
    // Each pixel takes four bytes. Red alone decides whether a pixel is inked, and red and green
    // are compared between the frames.
    for (size_t i = 0; i < p.size(); i += 4) {
        inked += p[i] > 128 ? 1 : 0;  // white letters on the dark grey of the frame
        // The bytes are promoted to int before the subtraction, so a negative difference is
        // handled by abs. Red values of 200 and 180 differ by 20 and pass, while 200 and 170
        // differ by 30 and count.
        differing += std::abs(p[i] - q[i]) > 24 || std::abs(p[i + 1] - q[i + 1]) > 24 ? 1 : 0;
    }
    // Two blank frames would show no difference at all, so the comparison below means something
    // only if enough letters were drawn.
    EXPECT_GT(inked, 5000u) << "the bitmap font drew (almost) nothing";
    EXPECT_LE(differing, 20u) << "pixels where the bitmap font and the TrueType font differ";
}

TEST_F(FontGeneratorTest, ManyLettersSpreadOverSeveralPagesThatTheEngineLoads) {
    std::string text;
    // Takes 700 consecutive kanji, U+4E00 to U+50BB.
    for (char32_t c = 0x4E00; c < 0x4E00 + 700; ++c) {
        text += engine::codePointToUtf8(c);
    }
    fontgen::Options options = optionsFor(text);
    // At 30 by 30 pixels a letter, a page of 512 holds at most 17 x 17 = 289 letters, so 700 kanji
    // need at least three pages.
    options.pageSize = 512;
    fontgen::Result result;
    ASSERT_TRUE(fontgen::generate(options, result));
    EXPECT_GE(result.pageFiles.size(), 3u);
    for (const std::string& page : result.pageFiles) {
        // Page names are relative to the folder of the .fnt, so they are joined to it here.
        EXPECT_TRUE(std::filesystem::exists(temp.path() / page)) << page;
    }
    engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasFNT(options.outputPath);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getPageCount(), result.pageFiles.size());
    engine::FontLetterDefinition first, last;
    EXPECT_TRUE(atlas->getLetterDefinition(0x4E00, first));
    EXPECT_TRUE(atlas->getLetterDefinition(0x4E00 + 699, last));
    // The first and last kanji must lie on different pages, which fails if the loader ignores the
    // page number of a letter.
    EXPECT_NE(first.page, last.page);
}

TEST_F(FontGeneratorTest, BadInputFailsWithAMessageAndWritesNothing) {
    std::string font = readFile(gameFontPath());
    // Makes sure that the 2048 bytes kept below really are a cut-off font, less than half of the
    // file.
    ASSERT_GT(font.size(), 4096u);
    writeFile(temp.file("truncated.ttf"), font.substr(0, 2048));
    writeFile(temp.file("garbage.ttf"), "this is not a font\n");
    writeFile(temp.file("empty.ttf"), "");
    struct Case {
        const char* name;
        std::function<void(fontgen::Options&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"missing font", [&](fontgen::Options& o) { o.fontPath = temp.file("absent.ttf"); },
         "cannot read the font"},
        {"empty font", [&](fontgen::Options& o) { o.fontPath = temp.file("empty.ttf"); },
         "cannot read the font"},
        {"not a font", [&](fontgen::Options& o) { o.fontPath = temp.file("garbage.ttf"); }, "not a font"},
        {"truncated font", [&](fontgen::Options& o) { o.fontPath = temp.file("truncated.ttf"); },
         "not a font"},
        {"size zero", [](fontgen::Options& o) { o.pixelSize = 0; }, "out of range"},
        {"huge page", [](fontgen::Options& o) { o.pageSize = 1 << 20; }, "out of range"},
        {"letters larger than a page",
         [](fontgen::Options& o) {
             o.pixelSize = 200;
             o.pageSize = 64;
         },
         "larger than a page"},
        {"output is not a .fnt", [&](fontgen::Options& o) { o.outputPath = temp.file("story.png"); }, ".fnt"},
    };
    for (const Case& c : cases) {
        // Every case starts from fresh valid options, so the one change is the only possible cause
        // of the failure.
        fontgen::Options options = optionsFor("潮");
        c.change(options);
        fontgen::Result result;
        engine::LogCapture log;
        EXPECT_FALSE(fontgen::generate(options, result)) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name << ": " << log.text();
        // The cases share one folder, so nothing may be left behind by any of them, not even a
        // page image written before the error was noticed.
        EXPECT_FALSE(std::filesystem::exists(temp.file("story.fnt"))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(temp.file("story_0.png"))) << c.name;
    }
}

TEST_F(FontGeneratorTest, RunThatCannotWriteKeepsTheEarlierFontWhole) {
    fontgen::Options options = optionsFor("潮見");
    fontgen::Result result;
    ASSERT_TRUE(fontgen::generate(options, result));
    std::string fntBefore = readFile(options.outputPath);
    std::string pageBefore = readFile(temp.file("story_0.png"));
    // The .fnt cannot be staged: its temporary name is taken by a folder.
    std::filesystem::create_directories(temp.file("story.fnt.tmp"));
    // With one more letter the second font would differ from the first. Without it, the unchanged
    // files below would prove nothing, as a rewrite could give the same bytes.
    options.characters.insert(U'灯');
    engine::LogCapture log;
    EXPECT_FALSE(fontgen::generate(options, result));
    EXPECT_TRUE(log.contains("story.fnt: cannot be written")) << log.text();
    EXPECT_EQ(readFile(options.outputPath), fntBefore);
    EXPECT_EQ(readFile(temp.file("story_0.png")), pageBefore);
    // The page's own temporary file must be gone too, even though it was the .fnt that could not
    // be staged.
    EXPECT_FALSE(std::filesystem::exists(temp.file("story_0.png.tmp")));
}

// The program around the generator: its options and exit codes.
TEST(FontGeneratorProgram, WritesTheFontOrRefusesBadOptions) {
    rendertest::TempDir temp;
    writeFile(temp.file("text.txt"), "灯台\n");
    std::string program = KESTRO_FONTGEN_PROGRAM;
    std::string font = gameFontPath();
    std::string out = temp.file("out.fnt");
    auto run = [&](const std::string& arguments) {
        // The output is discarded because only the exit code is judged. The arguments pass through
        // a shell unquoted, so the paths must not contain spaces.
        int status = std::system((program + " " + arguments + " 2>/dev/null >/dev/null").c_str());
        // A program ended by a signal has no exit code. It gives -1, which matches none of the
        // expected values.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--font " + font + " --text " + temp.file("text.txt") + " --size 24 -o " + out), 0);
    std::set<char32_t> letters = fntLetters(readFile(out));
    EXPECT_EQ(letters.count(U'灯'), 1u);
    EXPECT_EQ(letters.count(U'台'), 1u);

    // The program returns 2 for options it refuses: a number with trailing text, a missing output
    // or an unknown name. It returns 1 when the options are sound but the work fails, as with the
    // absent text below.
    EXPECT_EQ(run("--font " + font + " --size 12x -o " + out), 2);
    EXPECT_EQ(run("--font " + font), 2);
    EXPECT_EQ(run("--bogus 1"), 2);
    EXPECT_EQ(run("--font " + font + " --text " + temp.file("absent") + " -o " + out), 1);
}

// The font the build ships offers every letter the stories and messages use (where the game's
// TrueType font has one), so bitmap-font labels never drop a letter of the content.
TEST(ShippedStoryFont, CoversEveryLetterOfTheContent) {
    std::string fnt = engine::FileUtils::getInstance()->fullPathForFilename("fonts/story.fnt");
    std::set<char32_t> shipped = fntLetters(readFile(fnt));
    // A missing font file reads as empty and stops the test here, instead of reporting every
    // letter as absent.
    ASSERT_GT(shipped.size(), 300u) << fnt;
    std::set<char32_t> wanted = fontgen::baseCharacters();
    for (const char* folder : {"stories", "messages"}) {
        std::filesystem::path path = std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / folder;
        // A content folder that does not exist is skipped, leaving the base characters and the
        // other folder to be checked.
        if (std::filesystem::exists(path)) {
            engine::LogCapture quiet;
            ASSERT_TRUE(fontgen::collectCharactersFromPath(path.string(), wanted));
        }
    }
    // What the game font has of the wanted letters: generate them once more.
    rendertest::TempDir temp;
    fontgen::Options probe;
    probe.fontPath = gameFontPath();
    probe.outputPath = temp.file("probe.fnt");
    probe.characters = wanted;
    fontgen::Result everything;
    // This run is made for its missing list, which tells which wanted letters the game font lacks.
    // Those cannot be demanded of the shipped font.
    ASSERT_TRUE(fontgen::generate(probe, everything));
    size_t absent = 0;
    for (char32_t c : wanted) {
        bool inGameFont =
            std::find(everything.missing.begin(), everything.missing.end(), c) == everything.missing.end();
        if (inGameFont && shipped.count(c) == 0) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c)
                          << " is used but not in fonts/story.fnt";
            // Reporting stops after the eleventh absent letter, so an outdated font does not flood
            // the output.
            if (++absent > 10) {
                break;
            }
        }
    }
}

}  // namespace
