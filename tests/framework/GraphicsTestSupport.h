// Test support for the framework with drawing: the headless shell's GL context, the resource
// manager's shaders, and frames drawn on demand and read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FrameworkTestSupport.h"
#include "engine/math/Mat4.h"
#include "engine/platform/HeadlessShell.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "framework/KRResourceManager.h"
#include "framework/KRSceneManager.h"
#include "framework/KRUIManager.h"

namespace kestro_test {

struct Pixel {
    int r, g, b, a;
};

// An expected colour, 0..255 per channel.
struct Rgb {
    double r, g, b;
};

class GraphicsTest : public KRSceneManagerTest {
protected:
    // Mesa's rounding of colour arithmetic stays within this, per channel.
    static constexpr double kTolerance = 3.0;

    void SetUp() override {
        ASSERT_TRUE(m_shell.init(640, 1136));
        KRSceneManagerTest::SetUp();
        ASSERT_TRUE(kestro::KRResourceManager::create());
    }
    void TearDown() override {
        kestro::KRResourceManager::destroy();
        KRSceneManagerTest::TearDown();
        engine::GLProgramCache::destroyInstance();
    }

    static engine::Node* scene() { return kestro::KRSceneManager::s_pInstance; }
    // Draws the running scene once (without advancing time) and reads it back.
    engine::Image drawFrame() {
        engine::Renderer* renderer = m_shell.getRenderer();
        renderer->beginFrame(engine::Color4F(0, 0, 0, 1));
        scene()->visit(*renderer, engine::Mat4::IDENTITY, true);
        renderer->endFrame();
        return renderer->readPixels();
    }
    // Pixel (x, y) in design points with y up, as nodes are placed.
    static Pixel pixelAt(const engine::Image& image, int x, int y) {
        const int row = image.getHeight() - 1 - y;
        const uint8_t* p = &image.getPixels()[(static_cast<size_t>(row) * image.getWidth() + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static void expectPixel(const engine::Image& image, int x, int y, const Rgb& expected) {
        const Pixel p = pixelAt(image, x, y);
        EXPECT_NEAR(p.r, expected.r, kTolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p.g, expected.g, kTolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p.b, expected.b, kTolerance) << "at " << x << "," << y;
    }
    // An autoreleased texture of RGBA pixels (rows top first).
    static engine::Texture2D* makeTexture(const std::vector<uint8_t>& pixels, int width, int height) {
        auto* texture = new engine::Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), width, height));
        texture->autorelease();
        return texture;
    }
    static engine::Texture2D* makeSolidTexture(int width, int height, double r, double g, double b) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<uint8_t>(r);
            pixels[i + 1] = static_cast<uint8_t>(g);
            pixels[i + 2] = static_cast<uint8_t>(b);
            pixels[i + 3] = 255;
        }
        return makeTexture(pixels, width, height);
    }

private:
    engine::HeadlessShell m_shell;
};

}  // namespace kestro_test
