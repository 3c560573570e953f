// KRLabel: fitting a text into a box and paging a text that does not fit.
#include <string>

#include "GraphicsTestSupport.h"
#include "engine/text/Label.h"
#include "framework/KRLabel.h"

namespace kestro_test {
namespace {

using kestro::KRLabel;

// Checks how KRLabel makes a text fit its box, either by shrinking the font or by showing one page
// of lines. Box sizes for paging are derived from the label's own line height, so the expected
// page breaks do not depend on the metrics of this font. The label carries the result: its font
// size, dimensions and string are read back after a call.
constexpr const char* kFont = "fonts/Migu-1C-Bold.ttf";

using KRLabelTest = GraphicsTest;

TEST_F(KRLabelTest, FitWidthKeepsAFittingSize) {
    engine::Label* label = engine::Label::createWithTTF("short", kFont, 30);
    KRLabel::fitWidth(label, engine::Size(400, 200));
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 30.0f);
    EXPECT_FLOAT_EQ(label->getDimensions().width, 400.0f);
}

TEST_F(KRLabelTest, FitWidthShrinksATallTextToAtMost25) {
    struct Case {
        float startSize;
        float width;
        float height;
    };
    // The last row starts below 25 already, so there the check against the start size is the
    // stricter one: the result must be under 24.
    const Case cases[] = {{30, 200, 40}, {60, 600, 40}, {24, 150, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startSize << " in " << c.width << "x" << c.height);
        engine::Label* label = engine::Label::createWithTTF(
            "A text that needs several lines at its first size", kFont, c.startSize);
        // Height 0 lets the text wrap at the width and grow downwards. The next check makes sure
        // it really is too tall, since otherwise nothing would have to shrink.
        label->setDimensions(c.width, 0);
        ASSERT_GT(label->getContentSize().height, c.height);
        KRLabel::fitWidth(label, engine::Size(c.width, c.height));
        EXPECT_LE(label->getSystemFontSize(), 25.0f);
        EXPECT_LT(label->getSystemFontSize(), c.startSize);
        EXPECT_LE(label->getContentSize().height, c.height);
    }
}

TEST_F(KRLabelTest, LoadPageShowsTheLinesOfOnePage) {
    engine::Label* label = engine::Label::createWithTTF("", kFont, 24);
    const std::string text = "one\ntwo\nthree\nfour\nfive";
    label->setString("x");
    const float lineHeight = label->getLineHeight();
    // Five lines at two per page give pages of 2, 2 and 1, counted from 1. The extra unit keeps
    // rounding from losing the second line.
    label->setDimensions(300, lineHeight * 2 + 1);  // two lines per page: three pages

    EXPECT_TRUE(KRLabel::loadPage(label, text, 1));
    EXPECT_EQ(label->getString(), "one\ntwo");
    EXPECT_TRUE(KRLabel::loadPage(label, text, 2));
    EXPECT_EQ(label->getString(), "three\nfour");
    EXPECT_TRUE(KRLabel::loadPage(label, text, 3));
    EXPECT_EQ(label->getString(), "five");
    EXPECT_FALSE(KRLabel::loadPage(label, text, 4));
    EXPECT_EQ(label->getString(), text);  // no such page: the whole text stays set

    // setText shows the first page of a text that is too tall, and leaves one that fits as it is.
    KRLabel::setText(label, text);
    EXPECT_EQ(label->getString(), "one\ntwo");
    KRLabel::setText(label, "one\ntwo");
    EXPECT_EQ(label->getString(), "one\ntwo");
}

TEST_F(KRLabelTest, LoadPageOnALabelWithoutHeightFails) {
    engine::Label* label = engine::Label::createWithTTF("", kFont, 24);
    EXPECT_FALSE(KRLabel::loadPage(label, "", 1));
    // A wrapped Japanese text pages by laid-out lines, letters kept whole.
    label->setString("x");
    label->setDimensions(120, label->getLineHeight() * 1 + 1);
    const std::string text = "あいうえおかきくけこさしすせそたちつてと";
    ASSERT_TRUE(KRLabel::loadPage(label, text, 1));
    const std::string first = label->getString();
    ASSERT_TRUE(KRLabel::loadPage(label, text, 2));
    // A search backwards from position 0 can match only there, so this says that the first page is
    // the beginning of the text.
    EXPECT_EQ(text.rfind(first, 0), 0u);
    EXPECT_NE(text.find(label->getString()), std::string::npos);
}

}  // namespace
}  // namespace kestro_test
