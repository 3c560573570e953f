/*
 * Three colour value types that differ in channel range and in whether they carry alpha. Colours
 * widen from Color3B to Color4B or Color4F by adding an alpha, and Color4B converts to Color4F by
 * dividing by 255; no conversion leads back. Default construction gives opaque white in each type.
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color4B;
struct Color4F;

// An opaque colour with 8-bit channels, as nodes carry it.
struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(const Color3B& other) const = default;

    static const Color3B WHITE;
    static const Color3B BLACK;
    static const Color3B RED;
    static const Color3B GREEN;
    static const Color3B BLUE;
};

// A colour with alpha and 8-bit channels (colour layers, vertex colours).
struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color4B(const Color3B& color, uint8_t alpha) : r(color.r), g(color.g), b(color.b), a(alpha) {}
    constexpr bool operator==(const Color4B& other) const = default;

    static const Color4B WHITE;
    static const Color4B BLACK;
};

// A colour with alpha and channels from 0 to 1, as GL uniforms and vertex attributes take it.
struct Color4F {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Maps 0 to 0.0 and 255 to exactly 1.0, with 128 giving about 0.502. Being explicit, the
    // change from bytes to floats has to be written out at the call.
    constexpr explicit Color4F(const Color4B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}
    // Alpha is an 8-bit value here like the colour's channels, so opaque is 255, not 1.
    constexpr Color4F(const Color3B& color, uint8_t alpha)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(alpha / 255.0f) {}
    // Compares the floats exactly: a channel of 0.5 is not equal to one converted from 128.
    constexpr bool operator==(const Color4F& other) const = default;

    static const Color4F WHITE;
    static const Color4F BLACK;
};

// The constants are defined out here because a type is still incomplete inside its own body and
// cannot have constexpr members of itself there. Being inline, they can sit in a header that many
// sources include.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace engine
