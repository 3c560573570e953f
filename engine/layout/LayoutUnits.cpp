#include "engine/layout/LayoutUnits_internal.h"

#include <cmath>

namespace engine {

namespace {

float percentOf(float whole, float percent) {
    return std::trunc(whole * percent / 100.0f);
}

}  // namespace

Vec2 LayoutUnits::position(float x, float y, int64_t type, const Size& container, float resolutionScale) {
    switch (type) {
        case kTopLeft:
            return {x, container.height - y};
        case kTopRight:
            return {container.width - x, container.height - y};
        case kBottomRight:
            return {container.width - x, y};
        case kPercent:
            return {percentOf(container.width, x), percentOf(container.height, y)};
        case kScaledPosition:
            return {x * resolutionScale, y * resolutionScale};
        default:
            return {x, y};
    }
}

Size LayoutUnits::size(float width, float height, int64_t type, const Size& container,
                       float resolutionScale) {
    switch (type) {
        case kPercentSize:
            return {percentOf(container.width, width), percentOf(container.height, height)};
        case kInset:
            return {container.width - width, container.height - height};
        case kHorizontalPercent:
            return {percentOf(container.width, width), height};
        case kVerticalPercent:
            return {width, percentOf(container.height, height)};
        case kScaledSize:
            return {width * resolutionScale, height * resolutionScale};
        default:
            return {width, height};
    }
}

float LayoutUnits::scale(float value, int64_t type, float resolutionScale) {
    return type == 1 ? value * resolutionScale : value;
}

}  // namespace engine
