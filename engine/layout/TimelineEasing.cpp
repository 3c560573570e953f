#include "engine/layout/TimelineEasing.h"

#include <cmath>

#include "engine/math/MathUtil.h"

namespace engine {

namespace {

constexpr float kBackOvershoot = 1.70158f;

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
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float elastic(float t, float period, bool in) {
    if (t <= 0.0f || t >= 1.0f) {
        return t <= 0.0f ? 0.0f : 1.0f;
    }
    float shift = period / 4.0f;
    if (in) {
        t -= 1.0f;
        return -std::pow(2.0f, 10.0f * t) * std::sin((t - shift) * 2.0f * kPi / period);
    }
    return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * 2.0f * kPi / period) + 1.0f;
}

}  // namespace

float TimelineEasing::apply(Easing easing, float option, float t) {
    float period = option > 0.0f ? option : 0.3f;
    switch (easing) {
        case Easing::Instant:
            return t >= 1.0f ? 1.0f : 0.0f;
        case Easing::Linear:
            return t;
        case Easing::CubicIn:
            return std::pow(t, option);
        case Easing::CubicOut:
            return std::pow(t, 1.0f / option);
        case Easing::CubicInOut:
            t *= 2.0f;
            if (t < 1.0f) {
                return 0.5f * std::pow(t, option);
            }
            return 1.0f - 0.5f * std::pow(2.0f - t, option);
        case Easing::ElasticIn:
            return elastic(t, period, true);
        case Easing::ElasticOut:
            return elastic(t, period, false);
        case Easing::ElasticInOut:
            if (t <= 0.0f || t >= 1.0f) {
                return t <= 0.0f ? 0.0f : 1.0f;
            }
            t *= 2.0f;
            if (t < 1.0f) {
                return 0.5f * elastic(t, period, true);
            }
            return 0.5f + 0.5f * elastic(t - 1.0f, period, false);
        case Easing::BounceIn:
            return 1.0f - bounceOut(1.0f - t);
        case Easing::BounceOut:
            return bounceOut(t);
        case Easing::BounceInOut:
            if (t < 0.5f) {
                return (1.0f - bounceOut(1.0f - 2.0f * t)) * 0.5f;
            }
            return bounceOut(2.0f * t - 1.0f) * 0.5f + 0.5f;
        case Easing::BackIn:
            return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
        case Easing::BackOut:
            t -= 1.0f;
            return t * t * ((kBackOvershoot + 1.0f) * t + kBackOvershoot) + 1.0f;
        case Easing::BackInOut: {
            const float overshoot = kBackOvershoot * 1.525f;
            t *= 2.0f;
            if (t < 1.0f) {
                return t * t * ((overshoot + 1.0f) * t - overshoot) / 2.0f;
            }
            t -= 2.0f;
            return t * t * ((overshoot + 1.0f) * t + overshoot) / 2.0f + 1.0f;
        }
    }
    return t;
}

}  // namespace engine
