// A layout compiled by the build's layout rule, read and animated on the headless shell and
// compared with its reference picture.
#include <gtest/gtest.h>

#include <cmath>
#include "../RenderTestSupport.h"

#include "engine/layout/AnimationManager.h"
#include "engine/layout/CcbiEncoder.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/storage/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// Gives each test two generated pictures and the folder of compiled layouts. FileUtils is shared
// by the whole process, so its search paths are saved before the two additions and put back
// afterwards; otherwise later tests would look for their files here too.
class LayoutGoldenTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        rendertest::writeQuadrantPicture(temp.file("quadrant.png"));
        rendertest::writeFramePicture(temp.file("frame.png"));
        FileUtils* files = FileUtils::getInstance();
        m_searchPaths = files->getSearchPaths();
        files->addSearchPath(temp.path().string() + "/");
        files->addSearchPath(std::string(KESTRO_TEST_LAYOUTS_DIR) + "/");
    }
    void TearDown() override {
        // Restores the paths before the base class tears down its own part, the reverse of the
        // order in SetUp.
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        SceneTest::TearDown();
    }

private:
    std::vector<std::string> m_searchPaths;
};

TEST_F(LayoutGoldenTest, CompiledScreenDrawsAsItsReference) {
    LayoutReader reader;
    Node* root = reader.readNodeGraphFromFile("ccbi_files/demo_screen.ccbi");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    // Half-way through the auto-play timeline: the sprite has moved 200 and turned 45 degrees.
    for (int i = 0; i < 29; ++i) {
        shell.stepFrame(1.0f / 60.0f);
    }
    EXPECT_TRUE(rendertest::matchesGolden(frame(), "layout_demo_screen"));
    // The reader leaves the animation manager in the root's user object. Nothing here started a
    // sequence by name, so "Intro" running shows that auto-play did it.
    auto* manager = static_cast<AnimationManager*>(root->getUserObject());
    EXPECT_EQ(manager->getRunningSequenceName(), "Intro");
}

}  // namespace

namespace {

// Values no editor writes stay usable: font sizes are kept within what the glyph atlas can take.
TEST_F(LayoutGoldenTest, FontSizesFromAFileStayWithinBounds) {
    // Each pair is the size written to the file and the size the label must end up with. NaN needs
    // its own case because it compares false with both bounds, so a plain minimum and maximum
    // check could let it through; here it has to become 1.
    const std::pair<float, float> cases[] = {{1e9f, 512.0f}, {NAN, 1.0f}, {-3.0f, 1.0f}, {30.0f, 30.0f}};
    for (auto [written, used] : cases) {
        LayoutDocument document;
        PropertyRecord size;
        size.name = "fontSize";
        size.value.type = PropertyType::FloatScale;
        size.value.floats[0] = written;
        document.root.className = "CCLabelTTF";
        document.root.properties = {size};
        // Going through the encoder makes the reader meet the odd value as it would in a real
        // file, rather than in a document built in memory.
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CcbiEncoder::encode(document, &bytes, &error)) << error;
        LayoutReader reader;
        auto* label = dynamic_cast<Label*>(
            reader.readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 1136), "font.ccbi"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getSystemFontSize(), used) << written;
    }
}

}  // namespace

namespace {

// Sprite frames switch at their keyframe times; colours are interpolated per channel.
TEST_F(LayoutGoldenTest, SpriteFrameAndColourKeyframes) {
    // Builds a keyframe or property value. The integers are copied over the front of the value's
    // fixed storage, so the list must not be longer than that; fields not given keep their
    // defaults. The picture's name belongs in the second string.
    auto value = [](PropertyType type, std::initializer_list<int64_t> ints, const std::string& frame = "") {
        PropertyValue v;
        v.type = type;
        std::copy(ints.begin(), ints.end(), v.ints.begin());
        v.strings[1] = frame;
        return v;
    };
    LayoutDocument document;
    // The sequence lasts one second and is not marked for auto-play, so the test starts it by name
    // below. The root's animated properties are listed under the same number, 0.
    document.timelines = {{1.0f, "Show", 0, -1, {}, {}}};
    document.root.className = "CCSprite";
    PropertyRecord frame;
    frame.name = "displayFrame";
    frame.value = value(PropertyType::SpriteFrame, {}, "quadrant.png");
    document.root.properties = {frame};
    document.root.timelines = {
        {0,
         {{"displayFrame",
           PropertyType::SpriteFrame,
           {{0, Easing::Instant, 0, value(PropertyType::SpriteFrame, {}, "quadrant.png")},
            {0.5f, Easing::Instant, 0, value(PropertyType::SpriteFrame, {}, "frame.png")}}},
          {"color",
           PropertyType::Color3,
           {{0, Easing::Linear, 0, value(PropertyType::Color3, {255, 0, 100})},
            {1, Easing::Linear, 0, value(PropertyType::Color3, {55, 200, 100})}}}}}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CcbiEncoder::encode(document, &bytes, &error)) << error;
    LayoutReader reader;
    auto* sprite = dynamic_cast<Sprite*>(
        reader.readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 1136), "s"));
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    reader.getAnimationManager()->runAnimationsForSequenceNamed("Show");
    // Starting the sequence applies the keyframes at time 0 at once, before any frame has been
    // stepped.
    EXPECT_EQ(sprite->getSpriteFrame(), frames->getSpriteFrameByName("quadrant.png"));
    EXPECT_EQ(sprite->getColor(), Color3B(255, 0, 100));
    // 29 steps of 1/60 second reach about 0.483 s, just short of the keyframe at 0.5 s, so the
    // first picture must still be showing. The single step after the loop crosses it.
    for (int i = 0; i < 29; ++i) {
        shell.stepFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(sprite->getSpriteFrame(), frames->getSpriteFrameByName("quadrant.png"));
    shell.stepFrame(1.0f / 60.0f);
    EXPECT_EQ(sprite->getSpriteFrame(), frames->getSpriteFrameByName("frame.png"));
    // Half-way, red is 255 - 200 / 2 = 155 and green is 0 + 200 / 2 = 100. The tolerance of 1
    // absorbs rounding and the error of adding up frame times. Blue is 100 in both keyframes, so
    // it is compared exactly.
    EXPECT_NEAR(sprite->getColor().r, 155, 1);
    EXPECT_NEAR(sprite->getColor().g, 100, 1);
    EXPECT_EQ(sprite->getColor().b, 100);
    // The size of the frame tells that it covers the second picture, not merely that the cache
    // returned the same entry.
    EXPECT_EQ(sprite->getSpriteFrame()->getRect().size, Size(48, 48));
}

}  // namespace
