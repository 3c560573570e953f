/*
 * Pure functions that reshape progress and keep no state, so a curve can be evaluated at any t in
 * any order. The in-out forms rescale t so that each half of the range runs its own part of the
 * curve.
 */
#include "engine/actions/Easing.h"

#include <cmath>

#include "engine/math/MathUtil.h"

namespace engine::easing {

namespace {

// The overshoot of the back curves (about 10 % beyond the end value).
constexpr float kBackOvershoot = 1.70158f;

}  // namespace

float easeIn(float t, float rate) {
    return std::pow(t, rate);
}

float easeOut(float t, float rate) {
    return std::pow(t, 1.0f / rate);
}

// With rate 2, t = 0.25 gives 0.5 * 0.5^2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875; the halves
// meet at 0.5.
float easeInOut(float t, float rate) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * std::pow(t, rate);
    }
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}

float elasticIn(float t, float period) {
    // The exponential never reaches zero, so the ends are returned as they are.
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    // A quarter-period shift makes the sine -1 where the exponential is 1, so the curve joins its
    // end value.
    float s = period / 4.0f;
    t -= 1.0f;
    return -std::pow(2.0f, 10.0f * t) * std::sin((t - s) * 2.0f * kPi / period);
}

float elasticOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    float s = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * 2.0f * kPi / period) + 1.0f;
}

float elasticInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    t = t * 2.0f - 1.0f;
    float s = period / 4.0f;
    float wave = std::sin((t - s) * 2.0f * kPi / period);
    if (t < 0.0f) {
        return -0.5f * std::pow(2.0f, 10.0f * t) * wave;
    }
    return std::pow(2.0f, -10.0f * t) * wave * 0.5f + 1.0f;
}

// Each arc is the same parabola, shifted so that it meets its neighbours at height 1. The second
// one dips to 0.75 at t = 1.5 / 2.75.
float bounceOut(float t) {
    if (t < 1.0f / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceIn(float t) {
    return 1.0f - bounceOut(1.0f - t);
}

float bounceInOut(float t) {
    if (t < 0.5f) {
        return (1.0f - bounceOut(1.0f - t * 2.0f)) * 0.5f;
    }
    return bounceOut(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

// Negative until t is about 0.63; at t = 0.5 it gives about -0.088.
float backIn(float t) {
    return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}

float backOut(float t) {
    t -= 1.0f;
    return t * t * ((kBackOvershoot + 1.0f) * t + kBackOvershoot) + 1.0f;
}

float backInOut(float t) {
    // Each half is scaled by 0.5, so a larger factor is needed to keep the overshoot near 10 %.
    constexpr float overshoot = kBackOvershoot * 1.525f;
    t *= 2.0f;
    if (t < 1.0f) {
        return (t * t * ((overshoot + 1.0f) * t - overshoot)) / 2.0f;
    }
    t -= 2.0f;
    return (t * t * ((overshoot + 1.0f) * t + overshoot)) / 2.0f + 1.0f;
}

}  // namespace engine::easing
