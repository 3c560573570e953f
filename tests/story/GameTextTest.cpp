// The text window from its shipped layout: a long text shown part by part, the text size and
// opacity settings, the name plate's width, and a reference image of the window with its plate
// over a background.
#include "story/GameText.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "StoryScreenTestSupport.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "framework/KRLabel.h"
#include "tests/engine/RenderTestSupport.h"

namespace kestro_test {
namespace {

class GameTextTest : public StoryScreenTest {
protected:
    GameText* window() { return show<GameText>("game/game_text.ccbi"); }

    // Lines "1" to "count", one per line.
    static std::vector<std::string> numberedLines(int count) {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i) {
            lines.push_back("line " + std::to_string(i));
        }
        return lines;
    }
    static std::string join(const std::vector<std::string>& lines, size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to && i < lines.size(); ++i) {
            text += (text.empty() ? "" : "\n") + lines[i];
        }
        return text;
    }
    // How many lines of the text fit the window's box at its current size.
    static int linesPerPart(const GameText* text) {
        const engine::Label* label = text->getTextLabel();
        return static_cast<int>(std::floor(label->getContentSize().height / label->getLineHeight()));
    }
    // The number of parts `text` shows in: 1 for the first, one more for every `next` that shows one.
    static int countParts(GameText* window, const std::string& text) {
        window->setText(text);
        int parts = 1;
        while (window->next(text) && parts < 100) {
            ++parts;
        }
        return parts;
    }
};

TEST_F(GameTextTest, LongTextIsShownPartByPartAndTheLastPartStays) {
    GameText* text = window();
    ASSERT_NE(text, nullptr);
    const int perPart = linesPerPart(text);
    ASSERT_GE(perPart, 2);
    // Three parts, the last one shorter.
    const std::vector<std::string> lines = numberedLines(3 * perPart - 1);
    const std::string whole = join(lines, 0, lines.size());

    text->setText(whole);
    EXPECT_EQ(text->getPageNum(), 1);
    EXPECT_EQ(text->getTextLabel()->getString(), join(lines, 0, perPart));
    EXPECT_TRUE(text->next(whole));
    EXPECT_EQ(text->getTextLabel()->getString(), join(lines, perPart, 2 * perPart));
    EXPECT_TRUE(text->next(whole));
    EXPECT_EQ(text->getPageNum(), 3);
    EXPECT_EQ(text->getTextLabel()->getString(), join(lines, 2 * perPart, lines.size()));
    // No fourth part: the third stays on screen, inside the box.
    EXPECT_FALSE(text->next(whole));
    EXPECT_FALSE(text->next(whole));
    EXPECT_EQ(text->getTextLabel()->getString(), join(lines, 2 * perPart, lines.size()));
    EXPECT_EQ(kestro::KRLabel::getPageCount(text->getTextLabel()), 1);

    // A text that fits is one part; a new text starts over from its first part.
    text->setText("短いひとこと。");
    EXPECT_EQ(text->getPageNum(), 1);
    EXPECT_FALSE(text->next("短いひとこと。"));
    EXPECT_EQ(text->getTextLabel()->getString(), "短いひとこと。");

    text->initText();
    EXPECT_EQ(text->getTextLabel()->getString(), "");
}

TEST_F(GameTextTest, TextSizeSettingChoosesTheFontAndThePartsFollowIt) {
    GameManager::getInstance()->setTextSize(1);
    GameText* text = window();
    ASSERT_NE(text, nullptr);
    // The setting in force when the window starts applies, and the name has its own size.
    EXPECT_FLOAT_EQ(text->getTextLabel()->getTTFConfig().fontSize, 35.0f);
    EXPECT_EQ(text->getTextLabel()->getTTFConfig().fontFilePath, "fonts/Migu-1C-Bold.ttf");
    EXPECT_FLOAT_EQ(text->getSpeakerLabel()->getTTFConfig().fontSize, 25.0f);
    EXPECT_EQ(text->getSpeakerLabel()->getTTFConfig().fontFilePath, "fonts/Migu-1C-Bold.ttf");

    const std::vector<std::string> lines = numberedLines(12);
    const std::string whole = join(lines, 0, lines.size());
    struct Case {
        int setting;
        float fontSize;
    };
    int previousParts = 0;
    // From the largest letters to the smallest: never more parts than before.
    for (const Case& c : {Case{1, 35}, Case{0, 30}, Case{3, 30}, Case{-4, 30}, Case{2, 25}}) {
        SCOPED_TRACE(c.setting);
        text->updateTextSize(c.setting);
        EXPECT_FLOAT_EQ(text->getTextLabel()->getTTFConfig().fontSize, c.fontSize);
        const int parts = countParts(text, whole);
        EXPECT_EQ(parts, (12 + linesPerPart(text) - 1) / linesPerPart(text));
        if (previousParts > 0) {
            EXPECT_LE(parts, previousParts);
        }
        previousParts = parts;
    }
    EXPECT_GT(countParts(text, whole), 1);
    text->updateTextSize(1);
    EXPECT_GT(countParts(text, whole), previousParts);  // 35 points need more parts than 25
}

TEST_F(GameTextTest, OpacityReachesBothBackgroundsButNotTheText) {
    GameText* text = window();
    ASSERT_NE(text, nullptr);
    struct Case {
        float opacity;
        int expected;
    };
    const Case cases[] = {
        {0.5f, 127},
        {1.0f, 255},
        {0.0f, 0},
        {0.8f, 204},
        // Out of range or not a number: held to the range rather than wrapped around.
        {1.2f, 255},
        {-0.5f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 255},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        text->updateTextOpacity(c.opacity);
        EXPECT_EQ(text->getTextBox()->getOpacity(), c.expected);
        EXPECT_EQ(text->getSpeakerBackground()->getOpacity(), c.expected);
        EXPECT_EQ(text->getTextLabel()->getOpacity(), 255);
        EXPECT_EQ(text->getSpeakerLabel()->getOpacity(), 255);
    }
}

TEST_F(GameTextTest, NamePlateIsAtLeast350WideAndGrowsWithALongName) {
    GameText* text = window();
    ASSERT_NE(text, nullptr);
    engine::Node* plate = text->getSpeakerBackground();
    const float height = plate->getContentSize().height;
    const float left = plate->getPositionX() - plate->getAnchorPoint().x * plate->getContentSize().width;
    bool sawShort = false;
    bool sawLong = false;
    for (const char* name :
         {"湊", "Minato", "朝比奈 湊", "朝比奈 湊 と 九条 玲司", "Asahina Minato and Kujo Reiji", "湊"}) {
        SCOPED_TRACE(name);
        text->setSpeakerName(name);
        const float nameWidth = text->getSpeakerLabel()->getContentSize().width;
        ASSERT_GT(nameWidth, 0.0f);
        const float expected = nameWidth <= 200.0f ? 350.0f : nameWidth + 150.0f;
        sawShort = sawShort || nameWidth <= 200.0f;
        sawLong = sawLong || nameWidth > 200.0f;
        EXPECT_FLOAT_EQ(plate->getContentSize().width, expected);
        EXPECT_FLOAT_EQ(plate->getContentSize().height, height);
        // The plate keeps its left edge and the name sits in its middle.
        const float plateLeft = plate->getPositionX() - plate->getAnchorPoint().x * expected;
        EXPECT_FLOAT_EQ(plateLeft, left);
        const engine::Label* label = text->getSpeakerLabel();
        const float nameCentre = label->getPositionX() + (0.5f - label->getAnchorPoint().x) * nameWidth;
        EXPECT_NEAR(nameCentre, left + expected / 2.0f, 0.01f);
        EXPECT_EQ(label->getString(), name);
    }
    EXPECT_TRUE(sawShort);
    EXPECT_TRUE(sawLong);

    text->setSpeakerVisible(false);
    EXPECT_FALSE(text->isSpeakerVisible());
    text->setSpeakerVisible(true);
    EXPECT_TRUE(text->isSpeakerVisible());
}

TEST_F(GameTextTest, WindowWithNamePlateMatchesItsReferenceImage) {
    engine::Sprite* background = engine::Sprite::create("bg/harbor_evening.png");
    ASSERT_NE(background, nullptr);
    background->setAnchorPoint({0, 0});
    addToStage(background);
    GameText* text = window();
    ASSERT_NE(text, nullptr);
    text->updateTextOpacity(0.85f);
    text->setSpeakerName("湊");
    text->setText("「……遅かったな。最終の船、もう出たぞ」\n港の灯りが、ひとつずつ点いていく。");
    step();
    EXPECT_TRUE(rendertest::matchesGolden(drawFrame(), "story_text_window"));
}

}  // namespace
}  // namespace kestro_test
