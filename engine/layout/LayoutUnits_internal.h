#pragma once

#include <cstdint>

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

// Turns the positions, sizes and scales written in a layout into design units. The container is
// the content size of the node's parent (for a document root: the parent size given to the
// reader); `resolutionScale` is the reader-wide scale of "scaled" units. Unknown unit numbers
// are taken as absolute. Pure functions; any thread.
class LayoutUnits {
public:
    // The unit numbers of layout files; any other number reads as the first of each.
    enum class PositionType : int64_t {
        BottomLeft = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomRight = 3,
        Percent = 4,
        Scaled = 5,
    };
    enum class SizeType : int64_t {
        Absolute = 0,
        Percent = 1,
        Inset = 2,
        HorizontalPercent = 3,
        VerticalPercent = 4,
        Scaled = 5,
    };

    // Percentages are truncated toward zero, as published layouts expect (33 % of 640 is 211).
    static Vec2 position(float x, float y, int64_t type, const Size& container, float resolutionScale);
    static Size size(float width, float height, int64_t type, const Size& container, float resolutionScale);
    // ScaleLock and FloatScale: type 1 multiplies by the resolution scale.
    static float scale(float value, int64_t type, float resolutionScale);
};

}  // namespace engine
