/*
 * Picks the curve for a timeline segment and evaluates it at t. The parameter is passed on to the
 * cubic and elastic curves only; the bounce and back curves take just t.
 */
#include "engine/layout/TimelineEasing_internal.h"

#include "engine/actions/Easing.h"

namespace engine {

float TimelineEasing::apply(Easing easing, float option, float t) {
    // Only the elastic cases use this substitute; the cubic ones receive `option` unchanged, even
    // when it is 0 or negative.
    float period = option > 0.0f ? option : 0.3f;
    switch (easing) {
        case Easing::Instant:
            return t >= 1.0f ? 1.0f : 0.0f;
        case Easing::Linear:
            return t;
        case Easing::CubicIn:
            return easing::easeIn(t, option);
        case Easing::CubicOut:
            return easing::easeOut(t, option);
        case Easing::CubicInOut:
            return easing::easeInOut(t, option);
        case Easing::ElasticIn:
            return easing::elasticIn(t, period);
        case Easing::ElasticOut:
            return easing::elasticOut(t, period);
        case Easing::ElasticInOut:
            return easing::elasticInOut(t, period);
        case Easing::BounceIn:
            return easing::bounceIn(t);
        case Easing::BounceOut:
            return easing::bounceOut(t);
        case Easing::BounceInOut:
            return easing::bounceInOut(t);
        case Easing::BackIn:
            return easing::backIn(t);
        case Easing::BackOut:
            return easing::backOut(t);
        case Easing::BackInOut:
            return easing::backInOut(t);
    }
    // Reached only when `easing` holds a value outside the cases above; such a segment then runs
    // linearly.
    return t;
}

}  // namespace engine
