/*
 * Lays out text with TrueType, system and bitmap fonts and checks what a label reports: its size,
 * line count, line height and the line, quad and position of its letters. The fixture supplies a
 * scene, a temporary folder and frame(). Layout is read straight after a setter, with no frame
 * drawn in between, while two tests also compare a drawn frame with a golden picture.
 * writeBitmapFont() makes a small font whose known advances allow exact widths. Letter data is
 * counted in UTF-16 units, and the last tests cover the conversions between UTF-8, UTF-16 and code
 * points.
 */
#include "engine/text/Label.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/LayerColor.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/TextUtils.h"

namespace {

using engine::Label;
using engine::LetterInfo;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;
using rendertest::matchesGolden;

constexpr const char* kFont = "fonts/Migu-1C-Bold.ttf";

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A bitmap font of three letters drawn as coloured blocks: "A" red, "B" green, "V" blue, a
// space, kerning A-V of -6.
void writeBitmapFont(const std::string& folder) {
    std::vector<uint8_t> pixels(64 * 32 * 4, 0);
    // Fills 16 columns from x0 and rows 2 to 25, the 16 by 24 rectangle that the char lines below
    // give at y=2. Pixels outside the blocks stay transparent zeros.
    auto block = [&](int x0, int r, int g, int b) {
        for (int y = 2; y < 26; ++y) {
            for (int x = x0; x < x0 + 16; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
                // Columns 5 to 10 of the block in rows 9 to 17 get alpha 0, a 6 by 9 window that
                // keeps the colour in its transparent pixels.
                bool hole = (x - x0) > 4 && (x - x0) < 11 && y > 8 && y < 18;
                p[0] = static_cast<uint8_t>(r);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(b);
                p[3] = hole ? 0 : 255;
            }
        }
    };
    block(0, 255, 0, 0);
    block(20, 0, 255, 0);
    block(40, 0, 0, 255);
    engine::Image image;
    image.initWithRgbaData(std::move(pixels), 64, 32, false);
    ASSERT_TRUE(image.saveToPngFile(folder + "/blocks.png"));
    // The x values 0, 20 and 40 have to match the block() calls above. Each letter advances 18,
    // two more than its width of 16, and the space advances 10 without a picture of its own.
    writeText(folder + "/blocks.fnt",
              "info face=\"Blocks\" size=24 bold=0 italic=0 charset=\"\" unicode=1\n"
              "common lineHeight=30 base=24 scaleW=64 scaleH=32 pages=1 packed=0\n"
              "page id=0 file=\"blocks.png\"\n"
              "chars count=4\n"
              "char id=65 x=0 y=2 width=16 height=24 xoffset=0 yoffset=3 xadvance=18 page=0 chnl=15\n"
              "char id=66 x=20 y=2 width=16 height=24 xoffset=0 yoffset=3 xadvance=18 page=0 chnl=15\n"
              "char id=86 x=40 y=2 width=16 height=24 xoffset=0 yoffset=3 xadvance=18 page=0 chnl=15\n"
              "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n"
              "kernings count=1\n"
              "kerning first=65 second=86 amount=-6\n");
}

class LabelTest : public rendertest::SceneTest {};

TEST_F(LabelTest, WrappedTextReportsLinesLineHeightAndLetterLines) {
    Label* label = Label::createWithTTF("The quick brown fox jumps over the lazy dog", kFont, 30);
    ASSERT_NE(label, nullptr);
    float singleLineHeight = label->getContentSize().height;
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_GT(label->getLineHeight(), 30.0f);
    EXPECT_FLOAT_EQ(singleLineHeight, label->getLineHeight());

    label->setMaxLineWidth(200);
    int lines = label->getStringNumLines();
    EXPECT_GE(lines, 3);
    EXPECT_LE(label->getContentSize().width, 200.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, static_cast<float>(lines) * label->getLineHeight());
    // Letters come line by line and words stay whole: a line index changes only after a space.
    const std::vector<LetterInfo>& letters = label->getLettersInfo();
    // All 43 characters are still there, so wrapping keeps the space at a break as a letter of the
    // line it ends.
    ASSERT_EQ(letters.size(), 43u);
    for (size_t i = 1; i < letters.size(); ++i) {
        EXPECT_GE(letters[i].lineIndex, letters[i - 1].lineIndex);
        if (letters[i].lineIndex != letters[i - 1].lineIndex) {
            EXPECT_EQ(letters[i - 1].utf16Char, u' ') << i;
        }
    }
    EXPECT_EQ(letters.back().lineIndex, lines - 1);

    // A fixed box keeps its size whatever the text; a line height of its own spaces the lines.
    label->setDimensions(200, 400);
    EXPECT_EQ(label->getContentSize(), Size(200, 400));
    label->setLineHeight(50);
    EXPECT_FLOAT_EQ(label->getLineHeight(), 50.0f);
    // Gives up the fixed box, so that the height follows the lines again, now at 50 each: three
    // lines would make 150.
    label->setDimensions(0, 0);
    label->setMaxLineWidth(200);
    EXPECT_FLOAT_EQ(label->getContentSize().height, static_cast<float>(label->getStringNumLines()) * 50.0f);
}

TEST_F(LabelTest, FontSizeChangesRelayTheTextAtOnce) {
    // What fitting a text into a box does: shrink the size and read the new height back.
    Label* label =
        Label::createWithTTF("A story that does not fit into its box at the first size", kFont, 40);
    label->setMaxLineWidth(300);
    float tall = label->getContentSize().height;
    int lines = label->getStringNumLines();
    // With the 300 limit unchanged, more letters of half the size fit on a line, so height and
    // line count must both fall at once. This setter works on a TrueType label too and leaves its
    // font file alone.
    label->setSystemFontSize(20);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 20.0f);
    EXPECT_LT(label->getContentSize().height, tall);
    EXPECT_LT(label->getStringNumLines(), lines);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, kFont);
    // A system-font label whose name is no font file uses the default font file.
    Label* system = Label::createWithSystemFont("abc", "Helvetica", 25);
    EXPECT_EQ(system->getTTFConfig().fontFilePath, Label::getDefaultSystemFontFile());
    EXPECT_GT(system->getContentSize().width, 0.0f);
}

TEST_F(LabelTest, LetterDataCountsUtf16UnitsAndLineBreaks) {
    struct Case {
        const char* text;
        int length;
        int lines;
        // Both lists have one entry per UTF-16 unit; -1 in quadOfUnit marks a line break, which
        // has no quad.
        std::vector<int> lineOfUnit;
        std::vector<int> quadOfUnit;
    };
    const Case cases[] = {
        {"ab\ncd", 5, 2, {0, 0, 0, 1, 1}, {0, 1, -1, 2, 3}},
        {"\xE3\x81\x82\n\n\xE3\x81\x84", 4, 3, {0, 0, 1, 2}, {0, -1, -1, 1}},
        // A letter outside the basic plane is two units, both on its line.
        {"a\xF0\x9F\x98\x80"
         "b",
         4,
         1,
         {0, 0, 0, 0},
         {0, 1, 2, 3}},
        {"", 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF(c.text, kFont, 25);
        EXPECT_EQ(label->getStringLength(), c.length) << c.text;
        EXPECT_EQ(label->getStringNumLines(), c.lines) << c.text;
        const auto& letters = label->getLettersInfo();
        ASSERT_EQ(letters.size(), c.lineOfUnit.size()) << c.text;
        for (size_t i = 0; i < letters.size(); ++i) {
            EXPECT_EQ(letters[i].lineIndex, c.lineOfUnit[i]) << c.text << " unit " << i;
            EXPECT_EQ(letters[i].quadIndex, c.quadOfUnit[i]) << c.text << " unit " << i;
        }
        std::u16string units;
        for (const LetterInfo& letter : letters) {
            units.push_back(letter.utf16Char);
        }
        EXPECT_EQ(engine::utf16ToUtf8(units), c.text);
    }
}

TEST_F(LabelTest, JapaneseBreaksBetweenLettersButNotBeforeClosingPunctuation) {
    // Twelve letters, the sixth a full stop: at a width of five letters the stop stays on the
    // first line with the letter before it.
    std::string text =
        "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A\xE3\x80\x82"
        "\xE3\x81\x8B\xE3\x81\x8D\xE3\x81\x8F\xE3\x81\x91\xE3\x81\x93\xE3\x81\x95";
    Label* label = Label::createWithTTF(text, kFont, 30);
    float letterWidth = label->getContentSize().width / 12.0f;
    label->setMaxLineWidth(letterWidth * 5.5f);
    const auto& letters = label->getLettersInfo();
    ASSERT_EQ(letters.size(), 12u);
    EXPECT_EQ(letters[3].lineIndex, 0);
    EXPECT_EQ(letters[4].lineIndex, 1);  // moved down with the stop after it
    EXPECT_EQ(letters[5].lineIndex, 1);
    EXPECT_GE(label->getStringNumLines(), 3);
}

TEST_F(LabelTest, TrueTypeTextGolden) {
    scene->addChild(engine::LayerColor::create(engine::Color4B(250, 246, 235, 255)), -2);
    const TextHAlignment alignments[] = {TextHAlignment::Left, TextHAlignment::Center, TextHAlignment::Right};
    float y = 1100;
    for (TextHAlignment alignment : alignments) {
        Label* label = Label::createWithTTF("Kestro reads a story page by page, wrapped at a width.", kFont,
                                            28, Size(560, 0), alignment);
        label->setColor(engine::Color3B(40, 40, 60));
        label->setAnchorPoint(Vec2(0, 1));
        label->setPosition(40, y);
        scene->addChild(label);
        // Moves y to the top of the next label, 30 below this one's bottom, so y + 30 is the
        // bottom edge where the box starts. A label 80 high at 1100 gives y = 990 and a box from
        // 1020 to 1100.
        y -= label->getContentSize().height + 30;
        engine::LayerColor* box =
            engine::LayerColor::create(engine::Color4B(0, 0, 0, 20), 560, label->getContentSize().height);
        box->setPosition(40, y + 30);
        scene->addChild(box, -1);
    }
    Label* japanese = Label::createWithTTF(
        "\xE3\x80\x8C\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE3\x81\x84\xE3\x81\x84\xE5\xA4\xA9\xE6\xB0\x97\xE3"
        "\x81"
        "\xA0\xE3\x81\xAD\xE3\x80\x82\xE4\xB8\x80\xE7\xB7\x92\xE3\x81\xAB\xE6\xA0\xA1\xE5\xBA\xAD\xE3\x82\x92"
        "\xE6"
        "\xAD\xA9\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\x84\xEF\xBC\x9F\xE3\x80\x8D",
        kFont, 35, Size(500, 200), TextHAlignment::Left, TextVAlignment::Center);
    japanese->setColor(engine::Color3B(180, 30, 60));
    japanese->setPosition(320, 500);
    scene->addChild(japanese);
    Label* faded = Label::createWithTTF("opacity 128", kFont, 25);
    faded->setColor(engine::Color3B(0, 0, 0));
    faded->setOpacity(128);
    faded->setPosition(320, 300);
    scene->addChild(faded);
    EXPECT_EQ(japanese->getStringNumLines(), 2);
    EXPECT_TRUE(matchesGolden(frame(), "ttf_labels"));
}

TEST_F(LabelTest, BitmapFontLaysOutWithKerningAndDraws) {
    writeBitmapFont(temp.path().string());
    // Only A followed by V is kerned; in the second line V comes first, so its advances add up to
    // 3 * 18 = 54 and the first line sets the width.
    Label* label = Label::createWithBMFont(temp.file("blocks.fnt"), "AVB BA\nVAB");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isBitmapFont());
    EXPECT_FLOAT_EQ(label->getLineHeight(), 30.0f);
    EXPECT_EQ(label->getStringNumLines(), 2);
    const auto& letters = label->getLettersInfo();
    // "A" then "V" kerned by -6: V starts 12 after A instead of 18.
    EXPECT_FLOAT_EQ(letters[1].position.x - letters[0].position.x, 12.0f);
    EXPECT_FLOAT_EQ(letters[2].position.x - letters[1].position.x, 18.0f);
    // Width of the longer first line: A V B (kerned) + space + B A = 12 + 18 + 18 + 10 + 18 + 18.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 94.0f);
    label->setScale(3);
    label->setPosition(320, 568);
    scene->addChild(label);
    EXPECT_TRUE(matchesGolden(frame(), "bitmap_font"));
}

TEST_F(LabelTest, UnusableFontsGiveNoGlyphsAndOneLine) {
    writeBitmapFont(temp.path().string());
    std::string damagedTtf = temp.file("damaged.ttf");
    writeText(damagedTtf, "not a font at all");
    engine::LogCapture logged;
    Label* missing = Label::createWithTTF("text", temp.file("missing.ttf"), 25);
    Label* damaged = Label::createWithTTF("text", damagedTtf, 25);
    const std::string err = logged.text();
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(damaged, nullptr);
    // A TrueType label with an unusable font is still created, with size zero, while
    // createWithBMFont() below returns null for a bad description.
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
    EXPECT_EQ(damaged->getContentSize(), Size::ZERO);
    EXPECT_NE(err.find("missing.ttf"), std::string::npos) << err;
    EXPECT_NE(err.find("damaged.ttf"), std::string::npos) << err;
    scene->addChild(missing);
    scene->addChild(damaged);
    frame();

    struct Case {
        const char* name;
        std::string fnt;
    };
    const std::string common = "common lineHeight=30 base=24 scaleW=64 scaleH=32 pages=1\n";
    // blocks.png does exist in this folder, so a case that names it fails for its own reason: 1O
    // holds a letter O, and the char outside its picture reaches 60 + 16 = 76 where the picture is
    // 64 wide.
    const Case cases[] = {
        {"missing page picture",
         common + "page id=0 file=\"absent.png\"\nchar id=65 x=0 y=0 width=4 height=4\n"},
        {"char on an unnamed page", common + "page id=0 file=\"blocks.png\"\nchar id=65 page=3\n"},
        {"bad number", common + "page id=0 file=\"blocks.png\"\nchar id=65 x=1O y=0\n"},
        {"no common line", "page id=0 file=\"blocks.png\"\nchar id=65 x=0 y=0\n"},
        {"page outside its folder", common + "page id=0 file=\"../blocks.png\"\n"},
        {"char outside its picture",
         common + "page id=0 file=\"blocks.png\"\nchar id=65 x=60 y=0 width=16 height=4\n"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        std::string path = temp.file("bad.fnt");
        writeText(path, c.fnt);
        // Each case reuses the path bad.fnt, so the cached atlases are dropped lest an earlier
        // result answer for it.
        engine::FontAtlasCache::destroyInstance();
        logged.clear();
        EXPECT_EQ(Label::createWithBMFont(path, "AB"), nullptr) << c.name;
        EXPECT_TRUE(logged.contains("bad.fnt")) << c.name << ": " << logged.text();
    }
}

TEST(TextUtils, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string input;
        std::u16string expected;
    };
    // A malformed sequence gives one U+FFFD as a whole, not one for each byte: the two bytes E3 81
    // and the three bytes ED A0 80 both yield a single unit.
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xE3\x81\x82", u"\u3042"},
        {"\x80z", u"\uFFFDz"},                // stray continuation byte
        {"\xE3\x81", u"\uFFFD"},              // truncated at the end
        {"\xC0\xAF", u"\uFFFD"},              // overlong
        {"\xED\xA0\x80", u"\uFFFD"},          // a surrogate
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the basic plane
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::utf8ToUtf16(c.input), c.expected) << c.input;
    }
    EXPECT_EQ(engine::utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(TextUtils, Utf16DecodingPairsOnlyAHighSurrogateWithALowOne) {
    struct Case {
        std::u16string text;
        size_t index;
        char32_t codePoint;
        size_t units;
    };
    // U+1F600 is the pair D83D DE00: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, two units. A half
    // without its partner comes back as its own value with one unit; it is not replaced here,
    // unlike in utf16ToUtf8().
    const Case cases[] = {
        {u"\U0001F600", 0, U'\U0001F600', 2}, {u"\U0001F600", 1, 0xDE00, 1},  // the low half on its own
        {u"a\xD83D", 1, 0xD83D, 1},                                           // a high half at the end
        {u"\xDE00\xD83D", 0, 0xDE00, 1},  // the halves the wrong way round
        {u"\xD83Dx", 0, 0xD83D, 1},           {u"\u3042", 0, U'\u3042', 1},
    };
    for (const Case& c : cases) {
        const engine::Utf16CodePoint decoded = engine::decodeUtf16At(c.text, c.index);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << static_cast<unsigned>(c.codePoint);
        EXPECT_EQ(decoded.units, c.units) << static_cast<unsigned>(c.codePoint);
    }
}

}  // namespace
