// The four shader programs drawn in the headless shell: grey and sepia against their weights,
// the quake's horizontal offset at chosen rates, and a rule wipe from a sepia picture to a
// colour one half way through and at its end.
#include <cmath>
#include <vector>

#include "GraphicsTestSupport.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "framework/KRTransition.h"

namespace kestro_test {
namespace {

constexpr double kGreyR = 0.298912, kGreyG = 0.586611, kGreyB = 0.114478;

Rgb sepiaOf(Rgb c) {
    const double g = c.r * kGreyR + c.g * kGreyG + c.b * kGreyB;
    return {std::min(255.0, g * 1.07), g * 0.74, g * 0.43};
}

using ShaderPixelTest = GraphicsTest;

TEST_F(ShaderPixelTest, GreyAndSepiaUseTheirWeights) {
    const Rgb colours[] = {{200, 100, 50}, {30, 220, 90}, {255, 255, 255}, {0, 0, 255}};
    for (const Rgb& c : colours) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        engine::Texture2D* texture = makeSolidTexture(8, 8, c.r, c.g, c.b);
        engine::Sprite* grey = engine::Sprite::createWithTexture(texture);
        engine::Sprite* sepia = engine::Sprite::createWithTexture(texture);
        grey->setGLProgram(engine::GLProgramCache::getInstance()->getGLProgram("GRAY_SHADER"));
        sepia->setGLProgram(engine::GLProgramCache::getInstance()->getGLProgram("SEPIA_SHADER"));
        // The vertex colour takes part in grey only.
        grey->setColor(engine::Color3B(255, 128, 255));
        sepia->setColor(engine::Color3B(255, 128, 255));
        grey->setPosition(100, 100);
        sepia->setPosition(200, 100);
        scene()->addChild(grey);
        scene()->addChild(sepia);
        const engine::Image image = drawFrame();
        const double c2g = c.g * 128.0 / 255.0;
        const double grey0 = c.r * 0.165 + c2g * 0.53 + c.b * 0.053;
        expectPixel(image, 100, 100, {grey0, grey0, grey0});
        expectPixel(image, 200, 100, sepiaOf(c));
        grey->removeFromParent();
        sepia->removeFromParent();
    }
}

TEST_F(ShaderPixelTest, QuakeShiftsTheSamplingSideways) {
    // A horizontal ramp: red = texture x in 0..255, 256 pixels wide, drawn 1:1 from x = 0.
    std::vector<uint8_t> pixels(256 * 4 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &pixels[(y * 256 + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    }
    engine::Texture2D* ramp = makeTexture(pixels, 256, 4);
    engine::Sprite* sprite = engine::Sprite::createWithTexture(ramp);
    sprite->setAnchorPoint(engine::Vec2(0, 0));
    sprite->setPosition(0, 500);
    scene()->addChild(sprite);
    engine::GLProgramState* state =
        engine::GLProgramState::create(engine::GLProgramCache::getInstance()->getGLProgram("QUAKE_SHADER"));
    ASSERT_NE(state, nullptr);
    sprite->setGLProgramState(state);
    state->setUniformInt("u_ShaderType", 1);

    // Expected texture x (in pixels) sampled at screen column `column` for a rate.
    auto sampled = [](double rate, double u) {
        const double coef = std::sin(3.14159265359 * rate * 5.0) * 0.05;
        double x = u + coef;
        if (coef > 0 && x > 1.0 - coef) {
            x = 1.0 - coef + (x - 1.0 + coef) * 0.5;
        }
        if (coef <= 0 && x < -coef) {
            x = (x - coef) * 0.5;
        }
        return std::clamp(x, 0.0, 1.0) * 256.0 - 0.5;
    };
    struct Case {
        double rate;
        int column;
    };
    const Case cases[] = {{0.0, 100}, {0.1, 100}, {0.1, 250}, {0.3, 100}, {0.3, 10}, {1.0, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " column " << c.column);
        state->setUniformFloat("u_Rate", static_cast<float>(c.rate));
        const engine::Image image = drawFrame();
        const double u = (c.column + 0.5) / 256.0;
        const double expected = std::clamp(sampled(c.rate, u), 0.0, 255.0);
        const Pixel p = pixelAt(image, c.column, 501);
        EXPECT_NEAR(p.r, expected, 2.0);
        EXPECT_EQ(p.a, 255);
    }
}

TEST_F(ShaderPixelTest, RuleTransitionFromSepiaToColour) {
    // Pictures of 64 x 114 points cover the design area at scale 10.
    engine::Texture2D* sepiaPicture = makeSolidTexture(64, 114, 200, 100, 50);
    engine::Texture2D* nextPicture = makeSolidTexture(64, 114, 40, 90, 220);
    std::vector<uint8_t> maskPixels(64 * 114 * 4, 255);
    for (int y = 0; y < 114; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &maskPixels[(y * 64 + x) * 4];
            p[0] = p[1] = p[2] = 0;  // the left half is dark: it switches first
        }
    }
    engine::Texture2D* mask = makeTexture(maskPixels, 64, 114);

    kestro::KRTransition* transition = kestro::KRTransition::create();
    ASSERT_NE(transition, nullptr);
    transition->setAnchorPoint(engine::Vec2(0, 0));
    scene()->addChild(transition);
    transition->setBackgroundTexture(sepiaPicture, 3);
    EXPECT_FLOAT_EQ(transition->getScale(), 10.0f);
    const Rgb sepia = sepiaOf({200, 100, 50});
    const Rgb colour = {40, 90, 220};
    expectPixel(drawFrame(), 100, 500, sepia);

    int ends = 0;
    transition->ruleTransitionStart(
        mask, nextPicture, [&](engine::Ref* sender) { ends += sender == transition ? 1 : 100; }, 1.0f, 1);
    EXPECT_FALSE(transition->isTransitionEnd());
    step();    // starts counting in the next frame
    step(30);  // half a second
    const engine::Image half = drawFrame();
    expectPixel(half, 100, 500, colour);  // dark side of the mask: the next picture, in colour
    expectPixel(half, 540, 500, sepia);   // bright side: still the old one, in sepia
    EXPECT_EQ(ends, 0);

    // The wipe ends after its second of counting frames plus one frame for the end step.
    int frames = 0;
    while (!transition->isTransitionEnd() && frames < 100) {
        step();
        ++frames;
    }
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 32);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(transition->getTexture(), nextPicture);
    EXPECT_EQ(transition->getShaderType(), 1);
    const engine::Image end = drawFrame();
    expectPixel(end, 100, 500, colour);
    expectPixel(end, 540, 500, colour);
    step(5);
    EXPECT_EQ(ends, 1);
}

TEST_F(ShaderPixelTest, QuakeTransitionRunsForItsDurationAndKeepsThePicture) {
    engine::Texture2D* picture = makeSolidTexture(64, 114, 10, 200, 30);
    kestro::KRTransition* transition = kestro::KRTransition::create();
    transition->setAnchorPoint(engine::Vec2(0, 0));
    scene()->addChild(transition);
    transition->setBackgroundTexture(picture, 2);
    int ends = 0;
    transition->quakeTransitionStart([&](engine::Ref*) { ++ends; }, 0.5f, 2);
    float rate = -1;
    step();
    for (int frame = 0; frame < 29; ++frame) {
        step();
        ASSERT_TRUE(transition->getProgramState()->getUniformFloat("u_Rate", rate));
        EXPECT_NEAR(rate, (frame + 1) / 60.0f / 0.5f, 1e-4);
    }
    step(2);  // elapsed passes the duration: rate 1
    ASSERT_TRUE(transition->getProgramState()->getUniformFloat("u_Rate", rate));
    EXPECT_FLOAT_EQ(rate, 1.0f);
    step(2);
    EXPECT_TRUE(transition->isTransitionEnd());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(transition->getTexture(), picture);
    // At rate 1 the shake is back at rest (sin 5 pi = 0): a plain grey picture.
    const double g = 10 * kGreyR + 200 * kGreyG + 30 * kGreyB;
    expectPixel(drawFrame(), 320, 568, {g, g, g});

    // Duration 0 ends in the first counting frame with rate 1.
    transition->quakeTransitionStart([&](engine::Ref*) { ++ends; }, 0.0f, 1);
    step(2);
    ASSERT_TRUE(transition->getProgramState()->getUniformFloat("u_Rate", rate));
    EXPECT_FLOAT_EQ(rate, 1.0f);
    step();
    EXPECT_EQ(ends, 2);
}

TEST_F(ShaderPixelTest, AFreshBackgroundWithoutTreatmentIgnoresEarlierTransitions) {
    // Every transition has a program state of its own over one shared program. A fresh one given
    // treatment 0 sets no uniform, and must still draw plain and unshifted whatever another
    // state sent the program before: red = 4 x texel column, so that a sideways shift shows.
    std::vector<uint8_t> pixels(64 * 114 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>((i / 4 % 64) * 4);
        pixels[i + 1] = 100;
        pixels[i + 2] = 50;
        pixels[i + 3] = 255;
    }
    engine::Texture2D* ramp = makeTexture(pixels, 64, 114);
    struct Case {
        const char* earlier;
        int type;
        bool quaking;  // still on the stage, a tenth into a one-second quake (the widest shift)
    };
    const Case cases[] = {{"a sepia background already gone", 3, false}, {"a grey quake beneath", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlier);
        kestro::KRTransition* earlier = kestro::KRTransition::create();
        earlier->setAnchorPoint(engine::Vec2(0, 0));
        scene()->addChild(earlier);
        earlier->setBackgroundTexture(ramp, c.type);
        if (c.quaking) {
            earlier->quakeTransitionStart([](engine::Ref*) {}, 1.0f, c.type);
            step(7);
        }
        drawFrame();
        if (!c.quaking) {
            earlier->removeFromParent();
        }

        kestro::KRTransition* fresh = kestro::KRTransition::create();
        fresh->setAnchorPoint(engine::Vec2(0, 0));
        scene()->addChild(fresh);
        fresh->setBackgroundTexture(ramp, 0);
        const engine::Image image = drawFrame();
        for (int texel : {1, 20, 40, 62}) {
            expectPixel(image, texel * 10 + 5, 500, {texel * 4.0, 100, 50});
        }
        earlier->removeFromParent();
        fresh->removeFromParent();
    }
}

TEST_F(ShaderPixelTest, SetBackgroundTextureStopsATransitionWithoutItsCallback) {
    engine::Texture2D* a = makeSolidTexture(64, 114, 200, 100, 50);
    engine::Texture2D* b = makeSolidTexture(32, 57, 40, 90, 220);
    kestro::KRTransition* transition = kestro::KRTransition::create();
    scene()->addChild(transition);
    transition->setBackgroundTexture(a, 1);
    int ends = 0;
    transition->ruleTransitionStart(
        a, b, [&](engine::Ref*) { ++ends; }, 1.0f, 3);
    step(10);
    transition->setBackgroundTexture(b, 0);  // 0 keeps the colour treatment (now 3)
    EXPECT_TRUE(transition->isTransitionEnd());
    EXPECT_EQ(transition->getShaderType(), 3);
    EXPECT_FLOAT_EQ(transition->getScale(), 20.0f);
    step(120);
    EXPECT_EQ(ends, 0);
}

}  // namespace
}  // namespace kestro_test
