/*
 * Builds, combines and inverts the transforms that place points in the plane. A new Mat4 is the
 * identity, so each factory method writes only the entries that differ from it. Entries go through
 * at(row, column), except in the inverse and the comparison, which index the column-major array
 * directly.
 */
#include "engine/math/Mat4.h"

#include <cmath>

namespace engine {

Mat4 Mat4::createTranslation(float x, float y, float z) {
    Mat4 result;
    result.at(0, 3) = x;
    result.at(1, 3) = y;
    result.at(2, 3) = z;
    return result;
}

Mat4 Mat4::createScale(float x, float y, float z) {
    Mat4 result;
    result.at(0, 0) = x;
    result.at(1, 1) = y;
    result.at(2, 2) = z;
    return result;
}

// The first column is where the x axis lands: at a quarter turn c is 0 and s is 1, so (1, 0) goes
// to (0, 1).
Mat4 Mat4::createRotationZ(float radians) {
    Mat4 result;
    float c = std::cos(radians);
    float s = std::sin(radians);
    result.at(0, 0) = c;
    result.at(0, 1) = -s;
    result.at(1, 0) = s;
    result.at(1, 1) = c;
    return result;
}

// Maps the given box to -1 to 1 on each axis. With left 0 and right 800, x = 0 gives -1 and x =
// 800 gives 2 - 1 = 1. Opposite planes must differ, since their distances are divisors.
Mat4 Mat4::createOrthographic(float left, float right, float bottom, float top, float nearPlane,
                              float farPlane) {
    Mat4 result;
    result.at(0, 0) = 2.0f / (right - left);
    result.at(1, 1) = 2.0f / (top - bottom);
    result.at(2, 2) = -2.0f / (farPlane - nearPlane);
    result.at(0, 3) = -(right + left) / (right - left);
    result.at(1, 3) = -(top + bottom) / (top - bottom);
    result.at(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return result;
}

// Sums into a separate matrix, so both operands stay intact while they are still being read.
Mat4 Mat4::operator*(const Mat4& other) const {
    Mat4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += at(row, k) * other.at(k, column);
            }
            result.at(row, column) = sum;
        }
    }
    return result;
}

bool Mat4::fuzzyEquals(const Mat4& other, float tolerance) const {
    for (size_t i = 0; i < m.size(); ++i) {
        if (std::fabs(m[i] - other.m[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

// The point's z is 0, so the third column plays no part and is left out.
Vec2 Mat4::transformPoint(const Vec2& point) const {
    float x = at(0, 0) * point.x + at(0, 1) * point.y + at(0, 3);
    float y = at(1, 0) * point.x + at(1, 1) * point.y + at(1, 3);
    float w = at(3, 0) * point.x + at(3, 1) * point.y + at(3, 3);
    // Affine transforms have w = 1 and skip the division; w = 0 would divide by zero, so x and y
    // are then returned undivided.
    if (w != 0.0f && w != 1.0f) {
        return {x / w, y / w};
    }
    return {x, y};
}

Mat4 Mat4::getInversed() const {
    // Cofactor expansion over 2x2 sub-determinants of the top and bottom row pairs.
    const auto& a = m;
    // The s terms pair columns within rows 0 and 1, the c terms within rows 2 and 3. Each is used
    // in the determinant and again in the entries below. The s and c with indices adding up to 5
    // cover complementary columns.
    float s0 = a[0] * a[5] - a[4] * a[1];
    float s1 = a[0] * a[9] - a[8] * a[1];
    float s2 = a[0] * a[13] - a[12] * a[1];
    float s3 = a[4] * a[9] - a[8] * a[5];
    float s4 = a[4] * a[13] - a[12] * a[5];
    float s5 = a[8] * a[13] - a[12] * a[9];
    float c5 = a[10] * a[15] - a[14] * a[11];
    float c4 = a[6] * a[15] - a[14] * a[7];
    float c3 = a[6] * a[11] - a[10] * a[7];
    float c2 = a[2] * a[15] - a[14] * a[3];
    float c1 = a[2] * a[11] - a[10] * a[3];
    float c0 = a[2] * a[7] - a[6] * a[3];
    float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The limit also catches matrices that are merely close to singular: a scale of 1e-7 on x and
    // y gives a determinant of 1e-14 and so the identity.
    if (std::fabs(determinant) < 1e-12f) {
        return Mat4{};
    }
    float inv = 1.0f / determinant;
    Mat4 r;
    r.m[0] = (a[5] * c5 - a[9] * c4 + a[13] * c3) * inv;
    r.m[1] = (-a[1] * c5 + a[9] * c2 - a[13] * c1) * inv;
    r.m[2] = (a[1] * c4 - a[5] * c2 + a[13] * c0) * inv;
    r.m[3] = (-a[1] * c3 + a[5] * c1 - a[9] * c0) * inv;
    r.m[4] = (-a[4] * c5 + a[8] * c4 - a[12] * c3) * inv;
    r.m[5] = (a[0] * c5 - a[8] * c2 + a[12] * c1) * inv;
    r.m[6] = (-a[0] * c4 + a[4] * c2 - a[12] * c0) * inv;
    r.m[7] = (a[0] * c3 - a[4] * c1 + a[8] * c0) * inv;
    r.m[8] = (a[7] * s5 - a[11] * s4 + a[15] * s3) * inv;
    r.m[9] = (-a[3] * s5 + a[11] * s2 - a[15] * s1) * inv;
    r.m[10] = (a[3] * s4 - a[7] * s2 + a[15] * s0) * inv;
    r.m[11] = (-a[3] * s3 + a[7] * s1 - a[11] * s0) * inv;
    r.m[12] = (-a[6] * s5 + a[10] * s4 - a[14] * s3) * inv;
    r.m[13] = (a[2] * s5 - a[10] * s2 + a[14] * s1) * inv;
    r.m[14] = (-a[2] * s4 + a[6] * s2 - a[14] * s0) * inv;
    r.m[15] = (a[2] * s3 - a[6] * s1 + a[10] * s0) * inv;
    return r;
}

}  // namespace engine
