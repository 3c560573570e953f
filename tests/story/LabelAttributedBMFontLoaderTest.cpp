// The attributed label read from a layout through the game's loader registry: the properties
// its loader maps, the page-less label it makes, and a font file that is missing.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "story/LabelAttributedBMFont.h"
#include "story/LabelAttributedBMFontLoader.h"
#include "tests/framework/LayoutTestSupport.h"
#include "tests/support/BitmapFontMaker.h"

namespace {

// Each test writes a small layout as JSON text, has the resource manager build nodes from it, and
// checks the labels that come out. The helpers nest: a font property goes into a label's property
// list, and the labels go into the children of one root. The bitmap font is rendered to a
// temporary folder during set-up, so layouts name it by its path in that folder. The built tree is
// then put in the scene, so that touch handling and drawing are exercised as well as the property
// values.
class LabelAttributedBMFontLoaderTest : public kestro_test::LayoutTest {
protected:
    void SetUp() override {
        // Rendered before the layout test narrows the search paths to its own folder.
        std::string error;
        // A failure here returns before the base set-up runs, and GoogleTest then skips the test
        // body.
        ASSERT_TRUE(kestro_test::writeBitmapFont(m_fonts.path(), "migu24", "fonts/Migu-1C-Bold.ttf", 24,
                                                 U" .FLaeghilmnorsty", &error))
            << error;
        LayoutTest::SetUp();
    }

    // The properties go in verbatim, so the caller supplies the commas between them and leaves
    // none at the end.
    std::string label(const std::string& properties) const {
        return R"({"class": "LabelAttributedBMFont", "properties": [)" + properties + "]}";
    }
    // The path is not escaped; a quote or backslash in it would break the JSON.
    std::string fontProperty(const std::string& file) const {
        return R"({"name": "fntFile", "type": "FntFile", "value": ")" + file + R"("})";
    }
    // Reads a layout of the given labels under a plain root.
    engine::Node* read(const std::string& name, const std::string& children) {
        // The root's 640 by 1136 is the base for children sized in percent.
        addLayout(name, R"({"root": {"class": "CCNode", "properties": [
            {"name": "contentSize", "type": "Size", "value": [640, 1136]}], "children": [)" +
                            children + "]}}");
        return kestro::KRResourceManager::s_pInstance->createNodeFromResource(name.c_str(), "ccbi_files/");
    }

    kestro_test::TempDirectory m_fonts;
};

TEST_F(LabelAttributedBMFontLoaderTest, LayoutMakesAPagelessLabelWithItsProperties) {
    // A missing registration and a loader of another type both end as null here.
    EXPECT_NE(dynamic_cast<LabelAttributedBMFontLoader*>(
                  engine::NodeLoaderLibrary::getInstance()->getNodeLoader("LabelAttributedBMFont")),
              nullptr);
    // The first label names a font file and the second does not, which decides between bitmap and
    // system text.
    engine::Node* root = read("labels.ccbi", label(fontProperty(m_fonts.path() + "migu24.fnt") + R"(,
        {"name": "string", "type": "Text", "value": "Fly to the lighthouse"},
        {"name": "color", "type": "Color3", "value": [10, 20, 30]},
        {"name": "opacity", "type": "Byte", "value": 200},
        {"name": "blendFunc", "type": "Blendmode", "value": [1, 1]},
        {"name": "dimensions", "type": "Size", "value": [50, 10, "percent"]},
        {"name": "horizontalAlignment", "type": "IntegerLabeled", "value": 2},
        {"name": "verticalAlignment", "type": "IntegerLabeled", "value": 1})") +
                                                 "," + label(R"(
        {"name": "fontName", "type": "FontTTF", "value": "Helvetica"},
        {"name": "fontSize", "type": "FloatScale", "value": 30},
        {"name": "horizontalAlignment", "type": "IntegerLabeled", "value": 7})"));
    ASSERT_NE(root, nullptr);
    // Fatal on a mismatch, because both children are indexed below.
    ASSERT_EQ(root->getChildren().size(), 2u);

    auto* bitmap = dynamic_cast<LabelAttributedBMFont*>(root->getChildren()[0]);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->isBitmapFont());
    EXPECT_EQ(bitmap->getString(), "Fly to the lighthouse");
    EXPECT_EQ(bitmap->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_EQ(bitmap->getOpacity(), 200);
    EXPECT_EQ(bitmap->getBlendFunc().src, 1u);
    EXPECT_EQ(bitmap->getBlendFunc().dst, 1u);
    // Half of 640 is 320; 10 percent of 1136 is 113.6, cut to 113.
    EXPECT_EQ(bitmap->getDimensions(), engine::Size(320, 113));  // percentages of the parent, truncated
    EXPECT_EQ(bitmap->getContentSize(), engine::Size(320, 113));
    EXPECT_EQ(bitmap->getHorizontalAlignment(), engine::TextHAlignment::Right);
    EXPECT_EQ(bitmap->getVerticalAlignment(), engine::TextVAlignment::Center);
    EXPECT_GT(bitmap->getLetterQuadCount(), 0);
    // No pages and nothing to reveal: the text stays as the layout wrote it.
    EXPECT_TRUE(bitmap->getPages().empty());
    EXPECT_EQ(bitmap->getDispSpeed(), 0u);
    EXPECT_EQ(bitmap->getDispCycle(), 0u);

    auto* system = dynamic_cast<LabelAttributedBMFont*>(root->getChildren()[1]);
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->isBitmapFont());
    EXPECT_FLOAT_EQ(system->getSystemFontSize(), 30.0f);
    // The layout asked for 7, while Right is 2, as the first label shows.
    EXPECT_EQ(system->getHorizontalAlignment(), engine::TextHAlignment::Right);  // kept to the known values

    // Without a touch listener of its own the label lets taps through to what lies below.
    int reachedBelow = 0;
    engine::EventListenerTouchOneByOne* below = engine::EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++reachedBelow;
        return true;
    };
    // Priority 1 comes after a label's own listener, so a label that took the touch would leave
    // the count at 0.
    dispatcher()->addEventListenerWithFixedPriority(below, 1);
    scene()->addChild(root);
    step();
    // Capture starts after the first frame, so only what the tap logs is counted; a listening
    // label without pages would log a line.
    engine::LogCapture logged;
    tap(engine::Vec2(200, 900));
    EXPECT_EQ(reachedBelow, 1);
    EXPECT_EQ(logged.count(), 0u) << logged.text();
    drawFrame();
}

TEST_F(LabelAttributedBMFontLoaderTest, MissingFontLeavesALabelWithoutLetters) {
    // Capture must begin before the read, since the missing file is reported while the layout is
    // being built.
    engine::LogCapture logged;
    engine::Node* root = read("no_font.ccbi", label(fontProperty("fonts/absent.fnt") + R"(,
        {"name": "string", "type": "Text", "value": "still read"})"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 1u);
    auto* text = dynamic_cast<LabelAttributedBMFont*>(root->getChildren()[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "still read");
    EXPECT_EQ(text->getContentSize(), engine::Size::ZERO);
    EXPECT_TRUE(logged.contains("absent.fnt")) << logged.text();
    scene()->addChild(root);
    // The word matches letters 6 to 9 of the string, but no letters were laid out to colour, and
    // drawing has to cope with that.
    text->addKeyWord("read", engine::Color3B(200, 0, 0));
    drawFrame();
}

}  // namespace
