/*
 * Converts layout coordinates, sizes and scales by plain arithmetic on the arguments. Both
 * switches send unknown unit numbers to their default branch, which returns the input unchanged.
 */
#include "engine/layout/LayoutUnits_internal.h"

#include <cmath>

namespace engine {

namespace {

// Multiplies before dividing, then drops the fraction: 25 % of 321 is 80.25 and gives 80, and -25
// % gives -80, not -81.
float percentOf(float whole, float percent) {
    return std::trunc(whole * percent / 100.0f);
}

}  // namespace

Vec2 LayoutUnits::position(float x, float y, int64_t type, const Size& container, float resolutionScale) {
    switch (static_cast<PositionType>(type)) {
        // The corner cases measure inwards from the named corner and flip to a bottom-left origin:
        // in a 640x480 container, TopRight (20, 30) becomes (620, 450).
        case PositionType::TopLeft:
            return {x, container.height - y};
        case PositionType::TopRight:
            return {container.width - x, container.height - y};
        case PositionType::BottomRight:
            return {container.width - x, y};
        case PositionType::Percent:
            return {percentOf(container.width, x), percentOf(container.height, y)};
        case PositionType::Scaled:
            return {x * resolutionScale, y * resolutionScale};
        default:
            return {x, y};
    }
}

Size LayoutUnits::size(float width, float height, int64_t type, const Size& container,
                       float resolutionScale) {
    switch (static_cast<SizeType>(type)) {
        case SizeType::Percent:
            return {percentOf(container.width, width), percentOf(container.height, height)};
        // The value is the margin left over, so 40 in a 640 wide container gives 600; a margin
        // larger than the container gives a negative size.
        case SizeType::Inset:
            return {container.width - width, container.height - height};
        case SizeType::HorizontalPercent:
            return {percentOf(container.width, width), height};
        case SizeType::VerticalPercent:
            return {width, percentOf(container.height, height)};
        case SizeType::Scaled:
            return {width * resolutionScale, height * resolutionScale};
        default:
            return {width, height};
    }
}

float LayoutUnits::scale(float value, int64_t type, float resolutionScale) {
    // Scaled is 1 here, unlike the 5 that positions and sizes use.
    return type == 1 ? value * resolutionScale : value;
}

}  // namespace engine
