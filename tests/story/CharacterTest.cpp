// Character sprites from the shipped layout over the game's character pictures: positions and
// expressions from the master data, the grey and sepia treatments on screen, the burst-out
// animation frame by frame, and statuses naming what the master data lacks.
#include "story/Character.h"

#include <string>
#include <vector>

#include "StoryScreenTestSupport.h"
#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace kestro_test {
namespace {

using Status = SceneMasterData::CharacterStatus;

// These ids match the rows given in SetUp; kMissingPicture has an image record there, but its
// picture cannot be loaded.
constexpr int kMinato = 2;
constexpr int kCasual = 1;
constexpr int kWork = 2;
constexpr int kNormal = 1;
constexpr int kSmile = 2;
constexpr int kSad = 3;
constexpr int kMissingPicture = 9;

// Builds a status without an animation; shader 1, the default, leaves the picture untreated.
Status standing(int character, int position, int style, int expression, int shader = 1) {
    Status s;
    s.characterId = character;
    s.positionId = position;
    s.characterStyleId = style;
    s.expressionId = expression;
    s.shaderId = shader;
    s.animationId = 0;
    return s;
}

class CharacterTest : public StoryScreenTest {
protected:
    void SetUp() override {
        StoryScreenTest::SetUp();
        // One character with few records, so that the cases can count on what is absent: style 2
        // has just expression 3, and expression 7 does not exist. x-pt and y-pt are fractions of
        // the screen. positions and images are plain arrays here, not strings holding JSON.
        engine::JsonPtr characters(Json::parse(R"([{
            "character_id": 2, "myself": 0, "last_name": "Asahina", "first_name": "Minato",
            "positions": [
                {"position_id": 1, "x-pt": 0.27, "y-pt": 0, "scale-pt": 1},
                {"position_id": 2, "x-pt": 0.5, "y-pt": 0, "scale-pt": 1},
                {"position_id": 6, "x-pt": 0.5, "y-pt": 0.25, "scale-pt": 1.2}],
            "images": [
                {"expression_id": 1, "style_id": 1, "image": "chara/minato/casual_normal.png"},
                {"expression_id": 2, "style_id": 1, "image": "chara/minato/casual_smile.png"},
                {"expression_id": 3, "style_id": 2, "image": "chara/minato/work_sad.png"},
                {"expression_id": 9, "style_id": 1, "image": "chara/minato/not_drawn.png"}]}])"));
        ASSERT_TRUE(characters);
        MasterDataManager::getInstance()->setCharacterMasterData(characters.get());
    }

    // Lays the character out afresh: the cases below count on a sprite that no earlier status has
    // touched.
    Character* character() { return show<Character>("game/character.ccbi"); }

    static engine::Texture2D* picture(const char* path) {
        // The tests compare texture pointers, which works because the cache returns the same
        // texture for a path it has already loaded.
        return engine::TextureCache::getInstance()->addImage(path);
    }
    // The after-images: every child but the character's own sprite, in the order added.
    static std::vector<engine::Node*> afterImages(Character* character) {
        std::vector<engine::Node*> found;
        for (engine::Node* child : character->getChildren()) {
            if (child != character->getCharacterSprite()) {
                found.push_back(child);
            }
        }
        return found;
    }
};

TEST_F(CharacterTest, StandsAtItsPositionShowingItsExpression) {
    struct Case {
        const char* what;
        Status status;
        float x, y, scale;
        const char* picture;
    };
    // On the 640 by 1136 screen x is 0.27 x 640 = 172.8 or 0.5 x 640 = 320, and the raised
    // position has y at 0.25 x 1136 = 284.
    const Case cases[] = {
        {"left, casual, normal", standing(kMinato, 1, kCasual, kNormal), 172.8f, 0, 1,
         "chara/minato/casual_normal.png"},
        {"centre, casual, smile", standing(kMinato, 2, kCasual, kSmile), 320, 0, 1,
         "chara/minato/casual_smile.png"},
        {"raised and larger, work, sad", standing(kMinato, 6, kWork, kSad), 320, 284, 1.2f,
         "chara/minato/work_sad.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Character* sprite = character();
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->getCharacterSprite(), nullptr);
        sprite->setCharacterData(c.status);
        EXPECT_FLOAT_EQ(sprite->getPositionX(), c.x);
        EXPECT_FLOAT_EQ(sprite->getPositionY(), c.y);
        EXPECT_FLOAT_EQ(sprite->getScale(), c.scale);
        engine::Sprite* image = sprite->getCharacterSprite();
        EXPECT_EQ(image->getTexture(), picture(c.picture));
        EXPECT_TRUE(image->isVisible());
        // The whole picture, standing on the node's origin.
        EXPECT_EQ(image->getContentSize().width, 480.0f);
        EXPECT_EQ(image->getContentSize().height, 960.0f);
        EXPECT_EQ(image->getAnchorPoint(), engine::Vec2(0.5f, 0.0f));
        EXPECT_EQ(sprite->getAnimationState(), Character::kAnimationNone);
    }
}

TEST_F(CharacterTest, GreyAndSepiaTreatmentsRecolourThePicture) {
    const auto program = [](const char* name) {
        return engine::GLProgramCache::getInstance()->getGLProgram(name);
    };
    // Without these checks a program missing from the cache could be null on both sides of the
    // comparisons below and pass.
    ASSERT_NE(program("GRAY_SHADER"), nullptr);
    ASSERT_NE(program("SEPIA_SHADER"), nullptr);
    Character* sprite = character();
    ASSERT_NE(sprite, nullptr);

    // Two opaque points of the figure standing at the centre: the jacket's sleeve and the face.
    const int points[][2] = {{180, 300}, {320, 660}};
    sprite->setCharacterData(standing(kMinato, 2, kCasual, kNormal, 1));
    // The untreated frame is the reference: its pixels give the colours expected of the later
    // frames.
    const engine::Image plain = drawFrame();
    // Ids 0, 1 and 4 get the ordinary program, so the frame has to match the untreated one at both
    // points.
    for (int shader : {0, 1, 4}) {
        SCOPED_TRACE(shader);
        sprite->setCharacterData(standing(kMinato, 2, kCasual, kNormal, shader));
        EXPECT_EQ(sprite->getShaderId(), shader);
        EXPECT_EQ(sprite->getCharacterSprite()->getGLProgram(),
                  program(engine::GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP));
        const engine::Image same = drawFrame();
        for (const auto& point : points) {
            const Pixel p = pixelAt(plain, point[0], point[1]);
            expectPixel(same, point[0], point[1], {double(p.r), double(p.g), double(p.b)});
        }
    }

    sprite->setCharacterData(standing(kMinato, 2, kCasual, kNormal, 2));
    EXPECT_EQ(sprite->getCharacterSprite()->getGLProgram(), program("GRAY_SHADER"));
    const engine::Image grey = drawFrame();
    sprite->setCharacterData(standing(kMinato, 2, kCasual, kNormal, 3));
    EXPECT_EQ(sprite->getCharacterSprite()->getGLProgram(), program("SEPIA_SHADER"));
    const engine::Image sepia = drawFrame();
    for (const auto& point : points) {
        SCOPED_TRACE(point[1]);
        const Pixel p = pixelAt(plain, point[0], point[1]);
        // The formulas below hold for an opaque pixel; a half-transparent one would mix in what
        // lies behind.
        ASSERT_EQ(p.a, 255);
        ASSERT_GT(p.r + p.g + p.b, 100);  // the figure is there, not the black behind it
        // The weights add up to 0.748, so the grey is darker than the picture: white comes out as
        // 255 x 0.748, about 191 in each channel.
        const double c = 0.165 * p.r + 0.53 * p.g + 0.053 * p.b;
        expectPixel(grey, point[0], point[1], {c, c, c});
        // Here the weights add up to about 1. For white g is 255: red would be 272.85 and is
        // capped at 255, green is 188.7 and blue 109.65.
        const double g = 0.298912 * p.r + 0.586611 * p.g + 0.114478 * p.b;
        expectPixel(sepia, point[0], point[1], {std::min(255.0, g * 1.07), g * 0.74, g * 0.43});
    }
}

TEST_F(CharacterTest, AStatusNamingWhatIsMissingLeavesTheSpriteWithOneLine) {
    struct Case {
        const char* what;
        Status status;
        const char* logged;
    };
    // Shader 3 is set so that a status applied in part would show, since the shader id must still
    // be 1 afterwards. The last two cases name a valid position for the same reason: the sprite
    // must not have moved there.
    const Case cases[] = {
        {"no such character", standing(99, 2, kCasual, kNormal, 3), "no character 99"},
        {"no such position", standing(kMinato, 42, kCasual, kNormal, 3), "position 42"},
        {"no image for the style", standing(kMinato, 2, kWork, kNormal, 3), "style 2, expression 1"},
        {"no image for the expression", standing(kMinato, 2, kCasual, 7, 3), "style 1, expression 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Character* sprite = character();
        ASSERT_NE(sprite, nullptr);
        const engine::Vec2 filePosition = sprite->getPosition();
        // Made anew for each case once the sprite is laid out, so the one line counted comes from
        // setCharacterData.
        engine::LogCapture logged;
        sprite->setCharacterData(c.status);
        EXPECT_EQ(logged.count(), 1u) << logged.text();
        EXPECT_TRUE(logged.contains(c.logged)) << logged.text();
        // Exactly as the layout made it.
        EXPECT_EQ(sprite->getPosition(), filePosition);
        EXPECT_FLOAT_EQ(sprite->getScale(), 1.0f);
        EXPECT_EQ(sprite->getShaderId(), 1);
        EXPECT_EQ(sprite->getCharacterSprite()->getTexture(), nullptr);
        EXPECT_TRUE(sprite->getCharacterSprite()->isVisible());
        // A later status that is whole still shows.
        sprite->setCharacterData(standing(kMinato, 1, kCasual, kSmile));
        EXPECT_EQ(sprite->getCharacterSprite()->getTexture(), picture("chara/minato/casual_smile.png"));
    }

    // An image record whose picture cannot be loaded hides the sprite; the stage goes on.
    Character* sprite = character();
    // A whole status first, so that the hiding is a change made by the second status and not the
    // state the layout left.
    sprite->setCharacterData(standing(kMinato, 2, kCasual, kSmile));
    sprite->setCharacterData(standing(kMinato, 1, kCasual, kMissingPicture));
    EXPECT_FALSE(sprite->getCharacterSprite()->isVisible());
    // The position is applied even though the picture is missing: 172.8 belongs to position 1, not
    // to the 320 of the status before.
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 172.8f);
}

TEST_F(CharacterTest, BurstOutFadesAndGrowsWithFiveAfterImages) {
    Character* sprite = character();
    ASSERT_NE(sprite, nullptr);
    // The sepia treatment gives the program comparison below its point: after-images left with the
    // ordinary program would fail it.
    sprite->setCharacterData(standing(kMinato, 2, kWork, kSad, 3));
    // Other animation ids do nothing.
    for (int id : {0, 2, -1}) {
        sprite->runAnimation(id, 1.0f);
        EXPECT_EQ(sprite->getAnimationState(), Character::kAnimationNone);
        EXPECT_TRUE(afterImages(sprite).empty());
    }

    sprite->runAnimation(Character::kBurstOutAnimation, 1.0f);
    EXPECT_TRUE(sprite->isAnimationRunning());
    // These pointers are used until the end of the test, so the after-images have to stay alive
    // after the animation finishes.
    const std::vector<engine::Node*> copies = afterImages(sprite);
    ASSERT_EQ(copies.size(), 5u);
    engine::Sprite* own = sprite->getCharacterSprite();
    for (engine::Node* copy : copies) {
        auto* image = dynamic_cast<engine::Sprite*>(copy);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getTexture(), own->getTexture());
        EXPECT_EQ(image->getGLProgram(), own->getGLProgram());  // the same treatment
        EXPECT_EQ(image->getAnchorPoint(), own->getAnchorPoint());
    }

    // 60 frames a second: after-image k starts at k x 0.1 s and fades while growing for 0.5 s;
    // the character's own picture does so from the start. Frames within one frame of a start or
    // an end are left out (where a step falls there is the action's own business).
    const auto expectPhase = [](engine::Node* node, float start, float t) {
        const float edge = 1.5f * kFrameDelta;
        // After-image 2 starts at 0.2 s and ends at 0.7 s; at 0.45 s progress is 0.5, which gives
        // opacity 127.5 and scale 1.25.
        const float progress = (t - start) / 0.5f;
        if (t < start - edge) {
            EXPECT_EQ(node->getOpacity(), 255);
            EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
        } else if (t > start + 0.5f + edge) {
            EXPECT_EQ(node->getOpacity(), 0);
            EXPECT_FLOAT_EQ(node->getScale(), 1.5f);
        } else if (t > start + edge && t < start + 0.5f - edge) {
            // One frame changes the opacity by 255 / 30 = 8.5 and the scale by 0.5 / 30, about
            // 0.017, so the tolerances allow for between one and two frames.
            EXPECT_NEAR(node->getOpacity(), 255 * (1 - progress), 12);
            EXPECT_NEAR(node->getScale(), 1 + 0.5f * progress, 0.03f);
        }
    };
    // Counts the steps made since the animation started and is shared with stepTo, so frame x
    // kFrameDelta is the animation's time.
    int frame = 0;
    for (; frame < 58; ++frame) {
        const float t = frame * kFrameDelta;
        SCOPED_TRACE(t);
        expectPhase(own, 0.0f, t);
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE(k);
            expectPhase(copies[k - 1], 0.1f * k, t);
        }
        // The fifth after-image starts at 0.5 s and ends at 1.0 s, which keeps the animation
        // running through the last pass here, frame 57 at 0.95 s.
        EXPECT_TRUE(sprite->isAnimationRunning());
        step();
    }
    const auto stepTo = [&](int target) {
        for (; frame < target; ++frame) {
            step();
        }
    };
    stepTo(58);
    EXPECT_TRUE(sprite->isAnimationRunning());
    // 62 frames are about 1.033 s, two frames past the end of the last after-image.
    stepTo(62);  // past 1.0 s
    EXPECT_EQ(sprite->getAnimationState(), Character::kAnimationFinished);
    for (engine::Node* copy : copies) {
        EXPECT_EQ(copy->getOpacity(), 0);
        EXPECT_FLOAT_EQ(copy->getScale(), 1.5f);
    }
}

}  // namespace
}  // namespace kestro_test
