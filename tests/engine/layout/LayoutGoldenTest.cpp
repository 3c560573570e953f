// A layout compiled by the build's layout rule, read and animated on the headless shell and
// compared with its reference picture.
#include <gtest/gtest.h>

#include "../RenderTestSupport.h"
#include "engine/layout/AnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/NodeLoaderLibrary.h"
#include "engine/storage/FileUtils.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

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
    auto* manager = static_cast<AnimationManager*>(root->getUserObject());
    EXPECT_EQ(manager->getRunningSequenceName(), "Intro");
}

}  // namespace
