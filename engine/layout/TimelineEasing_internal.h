#pragma once

#include "engine/layout/LayoutDocument.h"

namespace engine {

// The easing curves of timeline segments. Pure functions; any thread.
class TimelineEasing {
public:
    // Progress through a segment after easing: `t` from 0 to 1 gives 0 to 1 (elastic and back
    // curves overshoot in between). `option` is the rate of the cubic curves and the period of the
    // elastic ones; periods that are not positive fall back to 0.3. Instant easing stays at 0
    // until the end of the segment, where it gives 1.
    static float apply(Easing easing, float option, float t);
};

}  // namespace engine
