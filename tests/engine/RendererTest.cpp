/*
 * Draws into off-screen shells and checks single pixels of the result, with no reference images
 * involved. The first test hands quads straight to the renderer between beginFrame and endFrame,
 * then reads back the draw-call count and the pixels. The second takes the longer way: a stepped
 * frame, saved as a PNG and loaded again.
 */
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace {

using engine::BlendFunc;
using engine::Color4F;
using engine::GLProgram;
using engine::GLProgramState;
using engine::Mat4;
using engine::Quad;
using rendertest::pixelAt;

// Positions grow upwards while v grows downwards, so the top corners carry v 0 and the bottom ones
// v 1.
Quad rectQuad(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Quad quad;
    quad.tl = {x, y + h, 0, r, g, b, a, 0, 0};
    quad.bl = {x, y, 0, r, g, b, a, 0, 1};
    quad.tr = {x + w, y + h, 0, r, g, b, a, 1, 0};
    quad.br = {x + w, y, 0, r, g, b, a, 1, 1};
    return quad;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shell.init(64, 64)); }
    // Runs before the shell member is destroyed, so autoreleased objects go while the GL context
    // still exists.
    void TearDown() override { engine::AutoreleasePool::getInstance()->drain(); }
    engine::HeadlessShell shell;
};

TEST_F(RendererTest, ColouredQuadsLandWhereTheDesignAreaSaysAndBatch) {
    engine::Renderer& renderer = *shell.getRenderer();
    renderer.setDesignSize(engine::Size(64, 64));
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_COLOR_NO_MVP);
    ASSERT_NE(state, nullptr);
    renderer.beginFrame(Color4F(0, 0, 1, 1));
    Quad quads[2] = {rectQuad(0, 0, 32, 32, 255, 0, 0, 255), rectQuad(32, 32, 32, 32, 0, 255, 0, 255)};
    renderer.drawQuads(quads, 2, nullptr, state, BlendFunc::ALPHA_PREMULTIPLIED, Mat4::IDENTITY);
    renderer.endFrame();
    // Both quads share texture, program state and blend function, so they must go out as one draw
    // call.
    EXPECT_EQ(renderer.getLastFrameDrawCalls(), 1u);
    engine::Image image = renderer.readPixels();
    ASSERT_EQ(image.getWidth(), 64);
    // Rows from the top: the red quad sits at the bottom left, the green one at the top right.
    EXPECT_EQ(pixelAt(image, 10, 50).r, 255);
    EXPECT_EQ(pixelAt(image, 50, 10).g, 255);
    // Row 50 is a design y of about 13: right of the red quad and below the green one, so the blue
    // clear colour shows.
    EXPECT_EQ(pixelAt(image, 50, 50).b, 255);
}

}  // namespace

namespace {

TEST(HeadlessShell, SteppedFramesWriteScreenshotsAsPng) {
    rendertest::TempDir temp;
    engine::HeadlessShell shell;
    ASSERT_TRUE(shell.init(320, 568));
    shell.stepFrame(1.0f / 60.0f, engine::Color4F(0, 1, 0, 1));
    std::string path = temp.file("shot.png");
    ASSERT_TRUE(shell.saveScreenshot(path));
    engine::Image image;
    ASSERT_TRUE(rendertest::loadPng(path, image));
    EXPECT_EQ(image.getWidth(), 320);
    EXPECT_EQ(image.getHeight(), 568);
    EXPECT_EQ(rendertest::pixelAt(image, 100, 100).g, 255);
    EXPECT_FALSE(shell.saveScreenshot(temp.file("no/such/folder/shot.png")));
    // The local shell is destroyed after this line, so the director goes first.
    engine::Director::destroyInstance();
}

}  // namespace
