/*
 * Renders small scenes of sprites, layers and render textures and compares whole screenshots with
 * reference images, then checks chosen pixels whose colours can be worked out by hand. The fixture
 * writes its two source pictures into the temporary directory before each test, so the tests
 * depend on no picture assets besides the references. Later tests leave the screenshots aside and
 * look at draw-call counts, the lifetime of cached textures and the handling of unreadable files.
 * Design coordinates count upwards from the bottom, screenshot rows downwards from the top, so a
 * design y becomes row 1136 - y.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/LayerColor.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using rendertest::matchesGolden;
using rendertest::pixelAt;

class SpriteRenderingTest : public rendertest::SceneTest {
protected:
    void SetUp() override {
        // The base class has to set up the shell and the scene first, since the tests below add to
        // both.
        SceneTest::SetUp();
        picture = temp.file("quadrants.png");
        rendertest::writeQuadrantPicture(picture);
        framePicture = temp.file("frame.png");
        rendertest::writeFramePicture(framePicture);
    }
    Sprite* addSprite(float x, float y) {
        Sprite* sprite = Sprite::create(picture);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a pointer.
        EXPECT_NE(sprite, nullptr);
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    }
    std::string picture;
    std::string framePicture;
};

TEST_F(SpriteRenderingTest, PositionsScalesAnchorsFlipsAndOpacities) {
    addSprite(100, 1000);
    addSprite(260, 1000)->setScale(2.0f);
    Sprite* anchored = addSprite(420, 940);
    // The position now names the lower left corner, so this sprite covers 420 to 484 across and
    // 940 to 1004 upwards, while the others are centred on their positions.
    anchored->setAnchorPoint(Vec2::ZERO);
    anchored->setFlippedX(true);
    Sprite* rotated = addSprite(100, 780);
    rotated->setFlippedY(true);
    rotated->setRotation(30);
    addSprite(260, 780)->setOpacity(128);
    addSprite(420, 780)->setColor(Color3B(255, 128, 0));
    Sprite* stretched = addSprite(320, 560);
    stretched->setScale(4.0f, 1.5f);
    // The rectangle is measured from the picture's top left corner, which makes this the red
    // quadrant.
    Sprite* cropped = Sprite::create(picture, Rect(0, 0, 32, 32));
    ASSERT_NE(cropped, nullptr);
    cropped->setPosition(560, 1000);
    scene->addChild(cropped);

    engine::Image image = frame();
    EXPECT_TRUE(matchesGolden(image, "sprites"));
    // The plain sprite's top-left quadrant is red, its bottom-right half-transparent white over
    // the grey background (rows from the top: design y 1000 is row 136).
    rendertest::Pixel red = pixelAt(image, 100 - 16, 136 - 16);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    // An offset of 16 is the middle of a 32-pixel quadrant, clear of the yellow border and of
    // filtered edges. The background's 0.2 is 51 of 255, so half of white over it gives about 153.
    rendertest::Pixel blend = pixelAt(image, 100 + 16, 136 + 16);
    EXPECT_NEAR(blend.r, 255 * 0.5 + 51 * 0.5, 2);
    // The cropped sprite shows only the red quadrant, 32 points wide.
    EXPECT_EQ(pixelAt(image, 560, 136).r, 255);
    // The size follows the cropped rectangle, not the 64 x 64 picture.
    EXPECT_EQ(cropped->getContentSize(), Size(32, 32));
}

TEST_F(SpriteRenderingTest, ColourLayerNineSliceCascadeAndClipping) {
    scene->addChild(engine::LayerColor::create(Color4B(30, 40, 90, 255)));
    engine::LayerColor* panel = engine::LayerColor::create(Color4B(200, 40, 40, 255), 300, 200);
    panel->setPosition(40, 860);
    panel->setOpacity(128);
    scene->addChild(panel);
    // Opacity cascades: 128 of the panel times 128 of the sprite.
    Sprite* inner = Sprite::create(picture);
    // Relative to the panel: the middle of its 300 x 200 area, which is (190, 960) in the scene.
    inner->setPosition(150, 100);
    inner->setOpacity(128);
    panel->addChild(inner);

    // The rectangle marks the stretchable centre; in a 48 x 48 picture it leaves a margin of 12 on
    // each side.
    engine::Scale9Sprite* nine = engine::Scale9Sprite::create(framePicture, Rect(12, 12, 24, 24));
    ASSERT_NE(nine, nullptr);
    nine->setPreferredSize(Size(400, 150));
    nine->setPosition(320, 600);
    scene->addChild(nine);

    // The rectangle is in the node's own space; with the position below it covers x 60 to 260 and
    // y 200 to 300 of the scene.
    engine::ClippingRectangleNode* clip = engine::ClippingRectangleNode::create(Rect(0, 0, 200, 100));
    clip->setPosition(60, 200);
    scene->addChild(clip);
    Sprite* big = Sprite::create(picture);
    // At 256 x 256 around scene point (160, 250) the sprite overhangs the clip rectangle on every
    // side, so the outside sample at (270, 150) would show it if clipping failed.
    big->setScale(4.0f);
    big->setPosition(100, 50);
    clip->addChild(big);

    engine::Image image = frame();
    EXPECT_TRUE(matchesGolden(image, "layers_nine_slice_clip"));
    // Nine-slice corners keep 12 points; the centre stretches white.
    EXPECT_EQ(pixelAt(image, 320, 1136 - 600).r, 255);
    // The stretched sprite is 400 x 150 around (320, 600), so its left edge is at 120 and its top
    // at 675; five pixels in from both lies within the dark corner.
    rendertest::Pixel corner = pixelAt(image, 120 + 5, 1136 - 675 + 5);
    EXPECT_EQ(corner.r, 60);
    // Outside the clip rectangle the big sprite is cut away: the background shows.
    rendertest::Pixel outside = pixelAt(image, 60 + 210, 1136 - 150);
    EXPECT_EQ(outside.b, 90);
    rendertest::Pixel inside = pixelAt(image, 60 + 20, 1136 - 280);
    EXPECT_NE(inside.b, 90);
}

TEST_F(SpriteRenderingTest, RenderTextureDrawsASubtreeAndShowsItBack) {
    engine::RenderTexture* target = engine::RenderTexture::create(128, 128);
    ASSERT_NE(target, nullptr);
    Sprite* content = Sprite::create(picture);
    content->setPosition(64, 64);
    content->setRotation(45);
    target->beginWithClear(0.0f, 0.5f, 0.0f, 1.0f);
    // The content is never added to the scene; it is drawn only by this call, which has to stand
    // between beginWithClear and end.
    target->render(content);
    target->end();
    target->setPosition(200, 700);
    target->setScale(2.0f);
    scene->addChild(target);
    // Its texture is an ordinary one: a sprite showing it is right side up too.
    Sprite* copy = Sprite::createWithTexture(target->getTexture());
    copy->setPosition(480, 700);
    scene->addChild(copy);

    // Read before any frame is drawn, so it shows the target's own content. Turned by 45 degrees,
    // the red quadrant has its middle about 23 pixels above the centre, close to the sample at row
    // 40, while the sprite's corners stay 45 pixels from the centre and miss (2, 2).
    engine::Image direct = target->newImage();
    ASSERT_EQ(direct.getWidth(), 128);
    EXPECT_EQ(pixelAt(direct, 2, 2).g, 128);    // the clear colour in a corner
    EXPECT_EQ(pixelAt(direct, 64, 40).r, 255);  // the rotated red quadrant points up

    engine::Image image = frame();
    EXPECT_TRUE(matchesGolden(image, "render_texture"));
}

TEST_F(SpriteRenderingTest, BatchesFollowTextureAndZOrder) {
    // A file of its own gives a second texture, since textures are cached by path.
    std::string second = temp.file("frame2.png");
    rendertest::writeFramePicture(second);
    struct Case {
        const char* name;
        int sprites;
        bool interleave;  // alternate the two textures in drawing order
        bool twoTextures;
        unsigned drawCalls;
    };
    const Case cases[] = {
        {"200 sprites of one texture", 200, false, false, 1},
        {"two textures in two runs", 200, false, true, 2},
        {"two textures alternating", 20, true, true, 20},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        for (int i = 0; i < c.sprites; ++i) {
            // Without interleaving, sprites 0 to 99 use one picture and 100 to 199 the other: one
            // change, two draws. Alternating 20 sprites changes texture 19 times and needs 20
            // draws.
            bool useSecond = c.twoTextures && (c.interleave ? i % 2 == 1 : i >= c.sprites / 2);
            Sprite* sprite = Sprite::create(useSecond ? second : picture);
            sprite->setPosition(static_cast<float>(20 + (i * 37) % 600),
                                static_cast<float>(20 + (i * 53) % 1100));
            // Added in reverse, ordered by z: drawing order is what counts, not arrival.
            scene->addChild(sprite, i);
        }
        // The counter describes the last frame, so the case must be drawn before it is read.
        frame();
        EXPECT_EQ(shell.getRenderer()->getLastFrameDrawCalls(), c.drawCalls) << c.name;
    }
}

TEST_F(SpriteRenderingTest, TextureCacheLoadsOncePerPathAndDropsUnusedTextures) {
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    engine::Texture2D* first = cache->addImage(picture);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage(picture), first);
    EXPECT_EQ(first->getPixelsWide(), 64);
    Sprite* holder = Sprite::create(framePicture);
    scene->addChild(holder);
    // The sprite in the scene keeps the frame picture in use, while the quadrant picture is held
    // by the cache alone and is dropped. The pointer in first must not be followed from here on.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(picture), nullptr);
    EXPECT_NE(cache->getTextureForKey(framePicture), nullptr);
}

TEST_F(SpriteRenderingTest, MissingOrDamagedPicturesGiveNoTexture) {
    std::string damaged = temp.file("damaged.png");
    {
        // Begins with a valid PNG signature, so looking at the signature alone is not enough to
        // reject the file.
        std::string data = "\x89PNG\r\n\x1a\n garbage";
        FILE* f = std::fopen(damaged.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::string truncated = temp.file("truncated.png");
    {
        FILE* in = std::fopen(picture.c_str(), "rb");
        std::vector<char> bytes(4096);
        size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        FILE* out = std::fopen(truncated.c_str(), "wb");
        // Half of what was read, so the file starts as a proper PNG and ends too early.
        std::fwrite(bytes.data(), 1, n / 2, out);
        std::fclose(out);
    }
    for (const std::string& path : {temp.file("missing.png"), damaged, truncated}) {
        // A fresh capture for each path, so a message about an earlier file cannot satisfy the
        // check below.
        engine::LogCapture logged;
        EXPECT_EQ(engine::TextureCache::getInstance()->addImage(path), nullptr) << path;
        EXPECT_EQ(Sprite::create(path), nullptr) << path;
        EXPECT_TRUE(logged.contains(path)) << logged.text();
    }
    // A sprite without picture draws nothing and does not crash.
    Sprite* empty = Sprite::create();
    empty->setTexture(temp.file("missing.png"));
    scene->addChild(empty);
    frame();
}

}  // namespace
