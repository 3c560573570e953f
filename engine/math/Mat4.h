#pragma once

#include <array>

#include "engine/math/Vec2.h"

namespace engine {

// A 4x4 matrix of floats in column-major order, the layout glUniformMatrix4fv takes without
// transposing: m[column * 4 + row]. Points are column vectors, so (A * B) applied to p is
// A applied to (B applied to p).
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 createTranslation(float x, float y, float z = 0.0f);
    static Mat4 createScale(float x, float y, float z = 1.0f);
    // Rotation about the z axis; positive radians turn counter-clockwise (x towards y).
    static Mat4 createRotationZ(float radians);
    // The orthographic projection of glOrtho.
    static Mat4 createOrthographic(float left, float right, float bottom, float top, float nearPlane,
                                   float farPlane);

    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }

    Mat4 operator*(const Mat4& other) const;
    bool operator==(const Mat4& other) const = default;
    bool fuzzyEquals(const Mat4& other, float tolerance = 1e-4f) const;

    // The point (x, y, 0, 1) transformed, projected back to the plane.
    Vec2 transformPoint(const Vec2& point) const;
    // The inverse; a singular matrix (a node scaled to 0) gives the identity, so that converting
    // a touch into such a node yields a harmless point instead of infinities.
    Mat4 getInversed() const;
    const float* data() const { return m.data(); }

    static const Mat4 IDENTITY;
};

inline const Mat4 Mat4::IDENTITY{};

}  // namespace engine
