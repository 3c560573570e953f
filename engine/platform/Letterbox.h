#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

// Where the design area shows in a drawable of another size with the show-all policy: scaled
// uniformly to fit whole, centred, bars on the two other sides.
struct Letterbox {
    // Pixels of the drawable, origin bottom left (GL's viewport convention).
    int x = 0, y = 0, width = 0, height = 0;

    static Letterbox fit(const Size& design, int drawableWidth, int drawableHeight);

    // A point of the window in window units (origin top left, y down) of a window
    // `windowWidth` x `windowHeight` whose drawable is `drawableWidth` x `drawableHeight`
    // pixels, in design coordinates (origin bottom left). Points on the bars map outside the
    // design area.
    Vec2 windowToDesign(const Vec2& windowPoint, const Size& design, int windowWidth, int windowHeight,
                        int drawableWidth, int drawableHeight) const;
};

}  // namespace engine
