/*
 * Provides plane arithmetic on two floats: the binary operators return new vectors, the compound
 * assignments reuse them, and length and distance both reduce to dot.
 */
#pragma once

#include <cmath>

#include "engine/math/MathUtil.h"

namespace engine {

// A point or a vector in the plane, in design units (origin bottom left, y up).
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr Vec2 operator+(const Vec2& other) const { return {x + other.x, y + other.y}; }
    constexpr Vec2 operator-(const Vec2& other) const { return {x - other.x, y - other.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float factor) const { return {x * factor, y * factor}; }
    constexpr Vec2 operator/(float divisor) const { return {x / divisor, y / divisor}; }
    Vec2& operator+=(const Vec2& other) { return *this = *this + other; }
    Vec2& operator-=(const Vec2& other) { return *this = *this - other; }
    Vec2& operator*=(float factor) { return *this = *this * factor; }
    // Exact comparison of both components, so values that differ only by rounding are unequal;
    // fuzzyEquals takes a tolerance.
    constexpr bool operator==(const Vec2& other) const = default;

    constexpr float dot(const Vec2& other) const { return x * other.x + y * other.y; }
    // Root of the vector's dot product with itself: (3, 4) gives sqrt(9 + 16) = 5.
    float length() const { return std::sqrt(dot(*this)); }
    float distance(const Vec2& other) const { return (*this - other).length(); }
    bool fuzzyEquals(const Vec2& other, float tolerance = 1e-5f) const {
        // Each axis is tested separately. The engine:: qualifier is needed because this member's
        // name hides the free function.
        return engine::fuzzyEquals(x, other.x, tolerance) && engine::fuzzyEquals(y, other.y, tolerance);
    }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
};

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};

}  // namespace engine
