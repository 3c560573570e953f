#pragma once

namespace engine::easing {

// Easing curves: each maps linear progress t in [0, 1] to eased progress, with f(0) = 0 and
// f(1) = 1 exactly. Elastic and back curves overshoot in between (values above 1 or below 0).

// t^rate / t^(1/rate) / both halves (rate > 0; 1 is linear).
float easeIn(float t, float rate);
float easeOut(float t, float rate);
float easeInOut(float t, float rate);
// A damped spring; `period` (seconds of a unit-length curve, e.g. 0.3) sets the oscillation.
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
// Winds up (in) or overshoots (out) by the classic amount of about 10 %.
float backIn(float t);
float backOut(float t);
float backInOut(float t);

}  // namespace engine::easing
