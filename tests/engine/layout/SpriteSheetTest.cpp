/*
 * Checks how a sprite sheet's property list becomes named frames in the shared frame cache. One
 * test loads a published sheet from the samples, the other writes small sheets, most of them
 * damaged, to a temporary folder. Both point the FileUtils singleton at their folder, load by
 * relative name, then compare the return value, the captured log and the cached frames.
 */
#include "engine/layout/SpriteSheet.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../RenderTestSupport.h"
#include "LayoutTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/storage/FileUtils.h"

using namespace engine;

namespace {

class SpriteSheetTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The root lives in a singleton, so it is saved here and put back in TearDown; otherwise
        // later tests would search this test's folder.
        m_root = FileUtils::getInstance()->getResourceRoot();
    }
    void TearDown() override {
        FileUtils::getInstance()->setResourceRoot(m_root);
        SceneTest::TearDown();
    }

private:
    std::string m_root;
};

TEST_F(SpriteSheetTest, LoadsTheUprightFramesOfAPublishedSheet) {
    FileUtils::getInstance()->setResourceRoot(layout_test::samplePath("cocosbuilder-example/"));
    engine::LogCapture logged;
    EXPECT_TRUE(SpriteSheet::load("animated-grossini.plist"));
    EXPECT_EQ(logged.count(), 3u) << "three frames are stored rotated";
    EXPECT_TRUE(logged.contains("\"grossini-body.png\" is stored rotated")) << logged.text();
    SpriteFrame* arm = SpriteFrameCache::getInstance()->getSpriteFrameByName("grossini-arm-l.png");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getRect(), Rect(2, 64, 28, 26));
    EXPECT_EQ(arm->getOffset(), Vec2(2, -2));
    EXPECT_EQ(arm->getOriginalSize(), Size(32, 32));
    // A rotated frame is left out of the cache, yet the sheet as a whole counts as loaded.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("grossini-body.png"), nullptr);
}

TEST_F(SpriteSheetTest, DamagedSheetsAreRefusedOrSkipFrames) {
    rendertest::writeQuadrantPicture(temp.file("sheet.png"));
    FileUtils::getInstance()->setResourceRoot(temp.path().string() + "/");
    const std::string head =
        "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><dict><key>frames</key><dict>";
    const std::string tail =
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>";
    // The rectangle is passed as raw text so that a case can supply one that does not parse.
    auto frame = [](const std::string& name, const std::string& rect) {
        return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
               "<key>sourceSize</key><string>{16,16}</string></dict>";
    };
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        const char* message;
    };
    // Frame names differ between cases because the cache keeps frames across loads. The cut at 150
    // characters falls two characters into the closing tag after the rectangle, which ends at 148.
    // In the outside case 60 + 16 = 76 exceeds the 64-wide picture.
    const Case cases[] = {
        {"good", head + frame("a.png", "{{0,0},{16,16}}") + tail, true, ""},
        {"cut", (head + frame("b.png", "{{0,0},{16,16}}") + tail).substr(0, 150), false,
         "not a property list"},
        {"empty", "", false, "is missing"},
        {"outside", head + frame("c.png", "{{60,60},{16,16}}") + tail, true, "lies outside its picture"},
        {"numbers", head + frame("d.png", "{{0,x},{16,16}}") + tail, true, "is malformed"},
        {"extra", head + frame("e.png", "{{0,0},{16,16,16}}") + tail, true, "is malformed"},
        {"format", head + tail.substr(0, tail.find("2</integer>")) + "9</integer></dict></dict></plist>",
         false, "unknown format 9"},
        {"picture",
         head + frame("f.png", "{{0,0},{1,1}}") +
             "</dict><key>metadata</key><dict><key>textureFileName"
             "</key><string>none.png</string></dict></dict></plist>",
         false, "none.png"},
        {"deep", "<plist>" + std::string(200, '<') + "</plist>", false, "not a property list"},
    };
    for (const Case& c : cases) {
        std::string path = std::string(c.name) + ".plist";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream(temp.file(path)) << c.text;
        engine::LogCapture logged;
        EXPECT_EQ(SpriteSheet::load(path), c.loads) << c.name;
        // An empty message means the sheet must load without a single log line.
        if (*c.message == '\0') {
            EXPECT_EQ(logged.count(), 0u) << c.name << ": " << logged.text();
        } else {
            EXPECT_TRUE(logged.contains(c.message)) << c.name << ": " << logged.text();
        }
    }
    // The good frame outlasts the failed loads after it.
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("c.png"), nullptr);
}

}  // namespace
