// engine/math: the value types of the scene graph (points, sizes, rectangles, colours, 4x4
// matrices) and small numeric helpers. Depends on nothing but the standard library; every type
// is a plain value, safe to copy and to use from any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;

inline float degreesToRadians(float degrees) {
    return degrees * kPi / 180.0f;
}
inline float radiansToDegrees(float radians) {
    return radians * 180.0f / kPi;
}
inline float clampf(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}
// True when the two values differ by no more than `tolerance`.
inline bool fuzzyEquals(float a, float b, float tolerance = 1e-5f) {
    return std::fabs(a - b) <= tolerance;
}

}  // namespace engine
