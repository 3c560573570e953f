/*
 * Fits the design area into a drawable and maps window points back through that fit. Both
 * directions must use the same design and drawable sizes to agree.
 */
#include "engine/platform/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::fit(const Size& design, int drawableWidth, int drawableHeight) {
    Letterbox box;
    if (design.width <= 0 || design.height <= 0 || drawableWidth <= 0 || drawableHeight <= 0) {
        // An empty box has zero width and height, which windowToDesign() answers with Vec2::ZERO
        // instead of dividing by zero.
        return box;
    }
    // The smaller ratio lets both sides fit. Design 640 x 1136 in a 1280 x 1136 drawable: min(2,
    // 1) = 1, so the box is 640 x 1136 at x = 320, y = 0.
    float scale = std::min(static_cast<float>(drawableWidth) / design.width,
                           static_cast<float>(drawableHeight) / design.height);
    box.width = static_cast<int>(std::lround(design.width * scale));
    box.height = static_cast<int>(std::lround(design.height * scale));
    box.x = (drawableWidth - box.width) / 2;
    box.y = (drawableHeight - box.height) / 2;
    return box;
}

Vec2 Letterbox::windowToDesign(const Vec2& windowPoint, const Size& design, int windowWidth, int windowHeight,
                               int drawableWidth, int drawableHeight) const {
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return Vec2::ZERO;
    }
    // Window units to drawable pixels (they differ on high-density screens), y flipped.
    float px = windowPoint.x * static_cast<float>(drawableWidth) / static_cast<float>(windowWidth);
    float py = static_cast<float>(drawableHeight) -
               windowPoint.y * static_cast<float>(drawableHeight) / static_cast<float>(windowHeight);
    return Vec2((px - static_cast<float>(x)) * design.width / static_cast<float>(width),
                (py - static_cast<float>(y)) * design.height / static_cast<float>(height));
}

}  // namespace engine
