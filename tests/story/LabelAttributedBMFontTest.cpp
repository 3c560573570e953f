// The attributed bitmap-font label on a bitmap font rendered from the game's TrueType font: the
// keyword colour map against the letters on screen, the typewriter reveal frame by frame, pages
// walked with taps through the touch dispatcher, bad input, and a reference image.
#include "story/LabelAttributedBMFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"
#include "tests/engine/RenderTestSupport.h"
#include "tests/support/BitmapFontMaker.h"

namespace {

using engine::Color3B;

const Color3B kRed(220, 30, 40);
const Color3B kBlue(40, 90, 220);
const Color3B kGreen(30, 150, 60);
const Color3B kOrange(230, 120, 20);

// Every letter the texts of these tests use.
const std::u32string kLetters =
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    U"灯台の鐘は夜明けに鳴る。あい";

class LabelAttributedBMFontTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::string error;
        ASSERT_TRUE(kestro_test::writeBitmapFont(temp.path().string() + "/", "migu28",
                                                 "fonts/Migu-1C-Bold.ttf", 28, kLetters, &error))
            << error;
        font = temp.file("migu28.fnt");
    }

    // A label of `pages` wrapped at 560, on the screen.
    LabelAttributedBMFont* make(const std::vector<std::string>& pages) {
        LabelAttributedBMFont* label = LabelAttributedBMFont::createWithBMFont(
            font, pages, engine::TextHAlignment::Left, 560, engine::Vec2::ZERO);
        EXPECT_NE(label, nullptr);
        if (label != nullptr) {
            label->setAnchorPoint(engine::Vec2(0, 1));
            label->setPosition(40, 1000);
            scene->addChild(label);
        }
        return label;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            shell.stepFrame(1.0f / 60.0f);
        }
    }
    // A tap anywhere: the label takes every touch.
    static void tap() {
        engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->handleTouchesBegan({1}, {engine::Vec2(320, 200)});
        dispatcher->handleTouchesEnded({1}, {engine::Vec2(320, 200)});
    }
    // One character per letter quad: the initial of its keyword colour, '.' for none.
    static std::string colourPattern(const LabelAttributedBMFont* label) {
        std::string pattern;
        const auto& map = label->getKeyWordsVisualInfo();
        for (int i = 0; i < label->getLetterQuadCount(); ++i) {
            auto found = map.find(i);
            if (found == map.end()) {
                pattern += '.';
            } else if (found->second == kRed) {
                pattern += 'R';
            } else if (found->second == kBlue) {
                pattern += 'B';
            } else {
                pattern += '?';
            }
        }
        return pattern;
    }

    std::string font;
};

TEST_F(LabelAttributedBMFontTest, KeywordColoursFallOnTheLettersOfTheKeyword) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::pair<std::string, Color3B>> keywords;
        std::string pattern;  // over the letter quads of the whole page
    };
    const Case cases[] = {
        {"a later keyword overwrites an earlier one", "abab", {{"ab", kRed}, {"b", kBlue}}, "RBRB"},
        {"the earlier one stays where the later is absent", "abc", {{"abc", kRed}, {"b", kBlue}}, "RBR"},
        {"keywords at the start and the end of the page", "ab cd ab", {{"ab", kRed}}, "RR....RR"},
        {"occurrences do not overlap", "aaaa", {{"aaa", kBlue}}, "BBB."},
        {"line breaks have no letter", "ab\ncd\n", {{"cd", kRed}}, "..RR"},
        {"a keyword is found across a line break", "xb\ncx", {{"bc", kBlue}}, ".BB."},
        {"letters count in UTF-16 units, not bytes",
         "\xE3\x81\x82\xE3\x81\x84"
         "ab",
         {{"\xE3\x81\x84"
           "a",
           kRed}},
         ".RR."},
        {"a letter outside the basic plane counts twice",
         "\xF0\x9F\x98\x80"
         "ab",
         {{"b", kBlue}},
         "...B"},
        {"malformed bytes count as one replacement letter", "\xE3\x81zab", {{"ab", kRed}}, "..RR"},
        {"absent and empty keywords colour nothing", "abc", {{"x", kRed}, {"", kBlue}}, "..."},
    };
    for (const Case& c : cases) {
        LabelAttributedBMFont* label = make({c.page});
        ASSERT_NE(label, nullptr);
        for (const auto& [keyword, colour] : c.keywords) {
            label->addKeyWord(keyword, colour);
        }
        label->dispAllCharacters();
        EXPECT_EQ(colourPattern(label), c.pattern) << c.name;
        label->removeFromParent();
    }
}

TEST_F(LabelAttributedBMFontTest, RevealGrowsOnCycleFramesAndCallsBackOnceWhenDone) {
    struct Case {
        const char* name;
        unsigned speed, cycle;
        std::string page;
        std::vector<int> lengths;  // the shown length after each change
        int callbacks;
    };
    const Case cases[] = {
        {"three letters every fifth frame", 3, 5, "abcdefghij", {3, 6, 9, 10}, 1},
        {"cycle 0 steps on every frame", 1, 0, "abc", {1, 2, 3}, 1},
        {"a surrogate pair is never split",
         2,
         1,
         "a\xF0\x9F\x98\x80"
         "b",
         {3, 4},
         1},
        {"speed 0 shows the page at once", 0, 5, "abcdefghij", {10}, 0},
    };
    for (const Case& c : cases) {
        LabelAttributedBMFont* label = make({c.page});
        ASSERT_NE(label, nullptr);
        int callbacks = 0;
        unsigned callbackFrame = 0;
        label->setCallback([&](LabelAttributedBMFont* done) {
            EXPECT_EQ(done, label);
            ++callbacks;
            callbackFrame = engine::Director::getInstance()->getTotalFrames();
        });
        label->setDispSpeed(c.speed);
        label->setDispCycle(c.cycle);
        label->start();
        std::vector<int> lengths;
        std::vector<unsigned> changeFrames;
        if (label->getStringLength() > 0) {
            lengths.push_back(label->getStringLength());
        }
        for (int frame = 0; frame < 40; ++frame) {
            const unsigned number = engine::Director::getInstance()->getTotalFrames();
            step();
            if (lengths.empty() || label->getStringLength() != lengths.back()) {
                lengths.push_back(label->getStringLength());
                changeFrames.push_back(number);
            }
        }
        EXPECT_EQ(lengths, c.lengths) << c.name;
        EXPECT_EQ(callbacks, c.callbacks) << c.name;
        EXPECT_TRUE(label->getIsAllCharDisplayed()) << c.name;
        EXPECT_EQ(label->getString(), c.page) << c.name;
        for (unsigned number : changeFrames) {
            EXPECT_EQ(c.cycle == 0 ? 0 : number % c.cycle, 0u) << c.name << " grew on frame " << number;
        }
        if (c.callbacks > 0 && !changeFrames.empty()) {
            EXPECT_EQ(callbackFrame, changeFrames.back() + 1)
                << c.name << ": on the update after the last step";
        }
        label->removeFromParent();
    }
}

TEST_F(LabelAttributedBMFontTest, TapsCompleteThePageThenTurnItAndReportTheEnd) {
    const std::vector<std::string> pages = {"ab first page", "second page ends with ab", "third\npage", "ab"};
    LabelAttributedBMFont* label = make(pages);
    ASSERT_NE(label, nullptr);
    label->addKeyWord("ab", kRed);
    std::vector<int> changed;
    int callbacks = 0;
    label->setCallback([&](LabelAttributedBMFont*) { ++callbacks; });
    label->setCallbackChangedPage([&](int page) { changed.push_back(page); });
    // Whatever lies under the label never sees its touches.
    int reachedBelow = 0;
    engine::EventListenerTouchOneByOne* below = engine::EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++reachedBelow;
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(below, 1);

    engine::LogCapture logged;
    label->start();
    step(12);
    EXPECT_GT(label->getStringLength(), 0);
    EXPECT_LT(label->getStringLength(), 13);
    tap();  // completes the page being revealed, without the callback
    EXPECT_EQ(label->getString(), pages[0]);
    EXPECT_TRUE(label->getIsAllCharDisplayed());
    step(80);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(colourPattern(label), "RR...........");

    tap();  // to the second page, revealed from nothing; its keyword sits at its end
    EXPECT_EQ(changed, std::vector<int>({1}));
    EXPECT_EQ(label->getCurrentPage(), 1u);
    EXPECT_EQ(label->getStringLength(), 0);
    EXPECT_FALSE(label->getIsAllCharDisplayed());
    step(5 * 24 + 2);  // speed 1, cycle 5: the whole page, then the update that reports it
    EXPECT_EQ(label->getString(), pages[1]);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(colourPattern(label), "......................RR");

    tap();  // third page
    tap();  // completed at once
    EXPECT_EQ(label->getString(), pages[2]);
    tap();  // last page
    EXPECT_EQ(changed, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(colourPattern(label), "");  // nothing shown yet
    tap();
    EXPECT_EQ(colourPattern(label), "RR");
    EXPECT_FALSE(logged.contains("LabelAttributedBMFont :")) << logged.text();

    tap();  // after the last page: the callback
    EXPECT_EQ(callbacks, 2);
    EXPECT_TRUE(logged.contains("story: LabelAttributedBMFont : callback")) << logged.text();
    EXPECT_EQ(label->getCurrentPage(), pages.size());
    logged.clear();
    tap();  // and from then on only the line
    tap();
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(logged.text(), "story: LabelAttributedBMFont : fin\nstory: LabelAttributedBMFont : fin\n");
    EXPECT_EQ(changed.size(), 3u);
    EXPECT_EQ(reachedBelow, 0);
}

TEST_F(LabelAttributedBMFontTest, CallbacksMayTakeTheLabelAwayOrChangeItsPages) {
    engine::LogCapture logged;
    // A screen that closes when the text ends drops the label's last reference in the callback.
    const size_t children = scene->getChildren().size();
    LabelAttributedBMFont* closing = make({"one", "two"});
    ASSERT_NE(closing, nullptr);
    closing->setCallback([](LabelAttributedBMFont* label) { label->removeFromParent(); });
    closing->setDispSpeed(0);
    closing->start();
    step();  // the scene holds the only reference now
    tap();
    tap();  // the callback of the last page removes it
    step();
    EXPECT_EQ(scene->getChildren().size(), children);
    EXPECT_EQ(logged.text(), "story: LabelAttributedBMFont : callback\n");

    LabelAttributedBMFont* revealed = make({"abc"});
    ASSERT_NE(revealed, nullptr);
    revealed->setDispCycle(1);
    revealed->setCallback([](LabelAttributedBMFont* label) { label->removeFromParent(); });
    revealed->start();
    step(6);  // three letters, then the update that reports them
    EXPECT_EQ(scene->getChildren().size(), children);

    // A page change that hands the label a new text starts revealing that text.
    LabelAttributedBMFont* replaced = make({"first", "second"});
    ASSERT_NE(replaced, nullptr);
    replaced->setCallbackChangedPage([replaced](int) {
        replaced->setCallbackChangedPage(nullptr);
        replaced->setPages({"other"});
    });
    replaced->setDispSpeed(0);
    replaced->start();
    tap();
    EXPECT_EQ(replaced->getCurrentPage(), 0u);
    EXPECT_EQ(replaced->getString(), "other");
}

TEST_F(LabelAttributedBMFontTest, BadInputIsRefusedOrShownWithoutHarm) {
    {
        engine::LogCapture logged;
        EXPECT_EQ(LabelAttributedBMFont::createWithBMFont(
                      temp.file("absent.fnt"), "text", engine::TextHAlignment::Left, 0, engine::Vec2::ZERO),
                  nullptr);
        EXPECT_TRUE(logged.contains("absent.fnt")) << logged.text();
        rendertest::TempDir other;
        std::ofstream(other.file("broken.fnt")) << "common lineHeight=0\n";
        logged.clear();
        EXPECT_EQ(LabelAttributedBMFont::createWithBMFont(
                      other.file("broken.fnt"), "text", engine::TextHAlignment::Left, 0, engine::Vec2::ZERO),
                  nullptr);
        EXPECT_TRUE(logged.contains("broken.fnt")) << logged.text();
    }

    LabelAttributedBMFont* label = make({"a page"});
    ASSERT_NE(label, nullptr);
    {
        engine::LogCapture logged;
        label->addKeyWord("\n", kRed);
        label->removeKeyWord("absent");
        EXPECT_TRUE(label->getKeyWords().empty());
        EXPECT_EQ(logged.text(),
                  "story: LabelAttributedBMFont addKeyWord() keyword is newline character!!!\n"
                  "story: LabelAttributedBMFont not found keyword:absent\n");
        // A removed keyword keeps its colours until the page is built again.
        label->addKeyWord("page", kBlue);
        label->addKeyWord("page", kRed);
        label->removeKeyWord("page");
        ASSERT_EQ(label->getKeyWords().size(), 1u);
        EXPECT_EQ(label->getKeyWords()[0].second, kRed);
        label->initKeyWordsVisualInfo();
        EXPECT_TRUE(label->getKeyWordsVisualInfo().empty());
    }

    // No pages at all: nothing to show, taps are only logged.
    label->setPages({});
    label->setString("", true);
    label->start();
    step(3);
    {
        engine::LogCapture logged;
        tap();
        EXPECT_EQ(logged.text(), "story: LabelAttributedBMFont : fin\n");
    }
    EXPECT_EQ(label->getStringLength(), 0);

    // Malformed bytes in pages and keywords are revealed and tapped through.
    label->setPages({"\xFF\xFE", "\xE3\x81", std::string("nul\0byte", 8), ""});
    label->addKeyWord("\x81", kRed);
    label->start();
    step(20);
    engine::LogCapture logged;
    for (int i = 0; i < 8; ++i) {
        tap();
        step(2);
    }
    EXPECT_EQ(label->getCurrentPage(), 4u);
    EXPECT_TRUE(logged.contains("LabelAttributedBMFont : callback")) << logged.text();
    step();
}

TEST(LabelAttributedBMFontReplace, ReplacesEveryOccurrence) {
    struct Case {
        std::string text, find, replacement, expected;
    };
    const Case cases[] = {
        {"a\nb\n\nc", "\n", "", "abc"},
        {"\n", "\n", "", ""},
        {"no match", "x", "y", "no match"},
        {"abc", "", "z", "abc"},       // nothing to find
        {"aaa", "a", "aa", "aaaaaa"},  // a replacement holding what is found is not searched again
        {"abb", "ab", "a", "a"},       // a match completed by the replacement is replaced too
        {"x--y--", "--", "\xE3\x80\x81", "x\xE3\x80\x81y\xE3\x80\x81"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replace(c.text, c.find, c.replacement), c.expected) << c.text << " / " << c.find;
    }
}

TEST_F(LabelAttributedBMFontTest, KeywordsDrawInTheirColours) {
    scene->addChild(engine::LayerColor::create(engine::Color4B(250, 246, 235, 255)), -1);
    LabelAttributedBMFont* story =
        make({"The lighthouse keeper rang\nthe harbour bell twice at "
              "dusk.\n\xE7\x81\xAF\xE5\x8F\xB0\xE3\x81\xAE\xE9\x90\x98\xE3\x81\xAF\xE5\xA4"
              "\x9C\xE6\x98\x8E\xE3\x81\x91\xE3\x81\xAB\xE9\xB3\xB4\xE3\x82\x8B\xE3\x80\x82"});
    ASSERT_NE(story, nullptr);
    story->setColor(Color3B(40, 40, 60));
    story->addKeyWord("lighthouse", kOrange);
    story->addKeyWord("harbour bell", kBlue);
    story->addKeyWord("bell", kRed);
    story->addKeyWord("\xE7\x81\xAF\xE5\x8F\xB0", kGreen);
    story->addKeyWord("dusk.", kRed);
    story->setDispSpeed(0);
    story->start();

    // A label fading out takes its coloured words with it.
    LabelAttributedBMFont* faded = make({"fading words keep their colour"});
    ASSERT_NE(faded, nullptr);
    faded->setPosition(40, 700);
    faded->setColor(Color3B(0, 0, 0));
    faded->addKeyWord("colour", kBlue);
    faded->dispAllCharacters();
    faded->setOpacity(96);

    // Part of the page revealed: the colours of the whole page apply to the part on screen.
    LabelAttributedBMFont* partial = make({"half of the harbour bell"});
    ASSERT_NE(partial, nullptr);
    partial->setPosition(40, 600);
    partial->setColor(Color3B(0, 0, 0));
    partial->addKeyWord("harbour bell", kBlue);
    partial->setDispSpeed(16);
    partial->setDispCycle(1);
    partial->start();
    step();
    EXPECT_EQ(partial->getStringLength(), 16);
    partial->setDispCycle(1000);  // held there for the picture

    EXPECT_TRUE(rendertest::matchesGolden(frame(), "attributed_label"));
}

}  // namespace
