/*
 * Checks matrix and rectangle arithmetic against points worked out by hand. Matrix products are
 * read right to left, inverses are multiplied back from both sides, and the projection is sampled
 * at two corners and the centre. The tests share no state and run without a scene.
 */
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"

#include <gtest/gtest.h>

namespace {

using engine::Mat4;
using engine::Vec2;

TEST(Mat4, TransformsComposeRightToLeftAndInvert) {
    // The translation acts first: (0, 0) moves to (10, 0) and the quarter turn carries it to (0,
    // 10). The opposite order would end at (10, 0).
    Mat4 moveThenTurn = Mat4::createRotationZ(engine::kPi / 2) * Mat4::createTranslation(10, 0);
    EXPECT_TRUE(moveThenTurn.transformPoint({0, 0}).fuzzyEquals({0, 10}, 1e-4f));
    Mat4 scaleThenMove = Mat4::createTranslation(5, 6) * Mat4::createScale(2, 3);
    EXPECT_TRUE(scaleThenMove.transformPoint({1, 1}).fuzzyEquals({7, 9}));

    struct Case {
        const char* name;
        Mat4 matrix;
    };
    const Case cases[] = {
        {"translation", Mat4::createTranslation(3, -4, 2)},
        {"rotation", Mat4::createRotationZ(0.7f)},
        {"mixed",
         Mat4::createTranslation(100, 50) * Mat4::createRotationZ(-1.1f) * Mat4::createScale(2, 0.5f)},
        {"ortho", Mat4::createOrthographic(0, 640, 0, 1136, -1024, 1024)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE((c.matrix * c.matrix.getInversed()).fuzzyEquals(Mat4::IDENTITY)) << c.name;
        EXPECT_TRUE((c.matrix.getInversed() * c.matrix).fuzzyEquals(Mat4::IDENTITY)) << c.name;
    }
    // A zero scale has no inverse, so the identity is the agreed answer.
    EXPECT_EQ(Mat4::createScale(0, 0).getInversed(), Mat4::IDENTITY);
}

TEST(Mat4, OrthographicMapsTheDesignAreaToClipSpace) {
    Mat4 projection = Mat4::createOrthographic(0, 640, 0, 1136, -1024, 1024);
    EXPECT_TRUE(projection.transformPoint({0, 0}).fuzzyEquals({-1, -1}));
    EXPECT_TRUE(projection.transformPoint({640, 1136}).fuzzyEquals({1, 1}));
    EXPECT_TRUE(projection.transformPoint({320, 568}).fuzzyEquals({0, 0}));
}

TEST(Rect, ContainsItsEdgesAndUnions) {
    engine::Rect rect(10, 20, 30, 40);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true}, {{40, 60}, true}, {{25, 40}, true}, {{9.9f, 30}, false}, {{25, 60.1f}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(rect.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    // The first rectangle reaches to (40, 60), so joining it with one at the origin gives a width
    // of 40 and a height of 60.
    EXPECT_EQ(rect.unionWithRect({0, 0, 5, 5}), engine::Rect(0, 0, 40, 60));
    EXPECT_TRUE(rect.intersectsRect({35, 55, 10, 10}));
    EXPECT_FALSE(rect.intersectsRect({41, 0, 10, 10}));
}

}  // namespace
