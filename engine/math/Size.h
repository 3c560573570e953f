/*
 * Holds a width and height pair whose conversions to and from Vec2 must be written out, so a point
 * never silently becomes a size.
 */
#pragma once

#include "engine/math/Vec2.h"

namespace engine {

// A width and a height in design units.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float widthValue, float heightValue) : width(widthValue), height(heightValue) {}
    constexpr explicit Size(const Vec2& point) : width(point.x), height(point.y) {}

    constexpr Size operator*(float factor) const { return {width * factor, height * factor}; }
    constexpr bool operator==(const Size& other) const = default;
    constexpr explicit operator Vec2() const { return {width, height}; }

    static const Size ZERO;
};

// Defined after the class because a constexpr object needs its type complete.
inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace engine
