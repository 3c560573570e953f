#include "engine/render/GLProgramState.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/text/Label.h"

namespace {

using engine::GLProgram;
using engine::GLProgramCache;
using engine::GLProgramState;
using engine::Sprite;
using rendertest::pixelAt;

// Picks between the sprite's texture and a second one by a float threshold against the mask's
// red channel, and tints by an int mode: the shape of a masked transition effect.
const char* const kMaskFragment = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D mask_texture;
uniform sampler2D next_texture;
uniform float u_Rate;
uniform int u_Mode;
void main() {
    float m = texture2D(mask_texture, v_texCoord).r;
    vec4 colour = m >= u_Rate ? texture2D(u_texture, v_texCoord) : texture2D(next_texture, v_texCoord);
    if (u_Mode == 2) {
        float g = dot(colour.rgb, vec3(0.298912, 0.586611, 0.114478));
        colour.rgb = vec3(g);
    }
    gl_FragColor = colour * v_color;
}
)";

engine::Texture2D* solid(const std::string& key, uint8_t r, uint8_t g, uint8_t b, bool leftHalfOnly = false) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &pixels[static_cast<size_t>((y * 16 + x) * 4)];
            bool lit = !leftHalfOnly || x < 8;
            p[0] = lit ? r : 0;
            p[1] = lit ? g : 0;
            p[2] = lit ? b : 0;
            p[3] = 255;
        }
    }
    engine::Image image;
    image.initWithRgbaData(std::move(pixels), 16, 16, false);
    return engine::TextureCache::getInstance()->addImage(image, key);
}

// The masked program, kept by the program cache.
GLProgram* maskProgram() {
    GLProgram* program =
        GLProgram::createWithByteArrays(GLProgram::SPRITE_VERTEX_SHADER_NO_MVP, kMaskFragment);
    GLProgramCache::getInstance()->addGLProgram(program, "MASK_TEST");
    return program;
}

class ProgramStateTest : public rendertest::SceneTest {};

TEST_F(ProgramStateTest, FloatIntAndTextureUniformsReachTheShaderPerNode) {
    GLProgram* program = maskProgram();
    ASSERT_NE(program, nullptr);
    engine::Texture2D* red = solid("red", 255, 0, 0);
    engine::Texture2D* blue = solid("blue", 0, 0, 255);
    engine::Texture2D* mask = solid("mask", 128, 128, 128, true);  // left half 0.5, right half 0

    struct Case {
        float rate;
        int mode;
        int leftRed, rightRed;  // red channel expected on each half
    };
    const Case cases[] = {
        {0.0f, 1, 255, 255},  // rate 0: the current picture everywhere
        {0.4f, 1, 255, 0},    // the mask's dark half switched first
        {1.0f, 1, 0, 0},      // rate 1: the next picture everywhere
        {0.0f, 2, 76, 76},    // grey of pure red
    };
    std::vector<Sprite*> sprites;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Sprite* sprite = Sprite::createWithTexture(red);
        GLProgramState* state =
            GLProgramState::create(GLProgramCache::getInstance()->getGLProgram("MASK_TEST"));
        state->setUniformTexture("mask_texture", mask);
        state->setUniformTexture("next_texture", blue);
        state->setUniformFloat("u_Rate", cases[i].rate);
        state->setUniformInt("u_Mode", cases[i].mode);
        sprite->setGLProgramState(state);
        sprite->setScale(4.0f);
        sprite->setPosition(100.0f + 120.0f * static_cast<float>(i), 500);
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    engine::Image image = frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        int x = 100 + 120 * static_cast<int>(i);
        EXPECT_NEAR(pixelAt(image, x - 16, 636).r, cases[i].leftRed, 2) << i;
        EXPECT_NEAR(pixelAt(image, x + 16, 636).r, cases[i].rightRed, 2) << i;
    }
    // Four states of their own: four draw calls.
    EXPECT_EQ(shell.getRenderer()->getLastFrameDrawCalls(), 4u);
    float rate = -1;
    int mode = -1;
    GLProgramState* state = sprites[1]->getGLProgramState();
    EXPECT_TRUE(state->getUniformFloat("u_Rate", rate));
    EXPECT_TRUE(state->getUniformInt("u_Mode", mode));
    EXPECT_FLOAT_EQ(rate, 0.4f);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(state->getUniformTexture("next_texture"), blue);
}

TEST_F(ProgramStateTest, UniformsAStateLeavesUnsetDrawWithTheirDefaults) {
    // Uniform values live in the program, which states share: a state that sets nothing must
    // not draw with what the last state sent (rate 1 and grey: all blue turned grey), but with
    // the values of a freshly linked program (rate 0, mode 0, samplers on unit 0: the sprite's
    // own red), in the same frame or any later one.
    GLProgram* program = maskProgram();
    ASSERT_NE(program, nullptr);
    engine::Texture2D* red = solid("red", 255, 0, 0);
    engine::Texture2D* blue = solid("blue", 0, 0, 255);
    auto spriteWith = [&](GLProgramState* state, float x) {
        Sprite* sprite = Sprite::createWithTexture(red);
        sprite->setGLProgramState(state);
        sprite->setScale(4.0f);
        sprite->setPosition(x, 500);
        scene->addChild(sprite);
        return sprite;
    };
    GLProgramState* used = GLProgramState::create(program);
    used->setUniformTexture("mask_texture", blue);
    used->setUniformTexture("next_texture", blue);
    used->setUniformFloat("u_Rate", 1.0f);
    used->setUniformInt("u_Mode", 2);
    Sprite* first = spriteWith(used, 100);
    Sprite* fresh = spriteWith(GLProgramState::create(program), 300);

    engine::Image both = frame();
    EXPECT_NEAR(pixelAt(both, 100, 636).r, 29, 2);  // grey of pure blue
    const rendertest::Pixel sameFrame = pixelAt(both, 300, 636);
    EXPECT_EQ(sameFrame.r, 255);
    EXPECT_EQ(sameFrame.b, 0);

    first->removeFromParent();
    const rendertest::Pixel later = pixelAt(frame(), 300, 636);
    EXPECT_EQ(later.r, 255);
    EXPECT_EQ(later.b, 0);
    fresh->removeFromParent();
}

TEST_F(ProgramStateTest, ABrokenShaderGivesNoProgramAndOneMessage) {
    engine::LogCapture logged;
    EXPECT_EQ(GLProgram::createWithByteArrays(GLProgram::SPRITE_VERTEX_SHADER_NO_MVP, "void main() { oops }"),
              nullptr);
    EXPECT_EQ(logged.count(), 1u) << logged.text();
    EXPECT_TRUE(logged.contains("engine: fragment shader does not compile")) << logged.text();
}

// A label that colours its second letter red, as keyword colouring does.
class SecondLetterRed : public engine::Label {
public:
    static SecondLetterRed* create(const std::string& text) {
        auto* label = engine::autoreleased(new SecondLetterRed(), &SecondLetterRed::init);
        label->setTTFConfig(engine::TTFConfig{"fonts/Migu-1C-Bold.ttf", 60});
        label->setString(text);
        return label;
    }

protected:
    void updateColor() override {
        engine::Label::updateColor();
        setLetterQuadColor(1, engine::Color4B(255, 0, 0, 255));
    }
};

TEST_F(ProgramStateTest, ALabelSubclassColoursLettersOneByOne) {
    SecondLetterRed* label = SecondLetterRed::create("\xE2\x96\xA0\xE2\x96\xA0");  // two black squares
    label->setAnchorPoint(engine::Vec2(0, 0));
    label->setPosition(100, 500);
    scene->addChild(label);
    engine::Image image = frame(engine::Color4F(0, 0, 0, 1));
    const auto& letters = label->getLettersInfo();
    ASSERT_EQ(letters.size(), 2u);
    auto centreOf = [&](int i) {
        float x = 100 + letters[static_cast<size_t>(i)].position.x + 25;
        float y = 500 + letters[static_cast<size_t>(i)].position.y + 25;
        return pixelAt(image, static_cast<int>(x), 1136 - static_cast<int>(y));
    };
    rendertest::Pixel first = centreOf(0), second = centreOf(1);
    EXPECT_EQ(first.r, 255);
    EXPECT_EQ(first.g, 255);
    EXPECT_EQ(second.r, 255);
    EXPECT_EQ(second.g, 0);
}

}  // namespace
