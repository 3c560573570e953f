/*
 * Draws the gradient as a single quad: draw() works out a colour for each of the four corners, and
 * the colours between them come from interpolation across the quad. The ends and the direction are
 * read afresh at each draw, so the setters need only store them.
 */
#include "engine/ui/LayerGradient.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

LayerGradient* LayerGradient::create() {
    return create(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    Size size = Director::getInstance()->getWinSize();
    LayerGradient* layer = autoreleased(new (std::nothrow) LayerGradient(), [&](LayerGradient* l) {
        // White leaves the gradient's colours unchanged when draw() multiplies the layer's own
        // colour into them.
        return l->initWithColor(Color4B(255, 255, 255, 255), size.width, size.height);
    });
    if (layer) {
        layer->m_startColor = Color3B(start.r, start.g, start.b);
        layer->m_startOpacity = start.a;
        layer->m_endColor = Color3B(end.r, end.g, end.b);
        layer->m_endOpacity = end.a;
        layer->setVector(vector);
    }
    return layer;
}

void LayerGradient::setVector(const Vec2& vector) {
    // draw() divides by the vector's length, so a zero vector must not be stored.
    if (vector.x != 0.0f || vector.y != 0.0f) {
        m_vector = vector;
    }
}

void LayerGradient::draw(Renderer& renderer, const Mat4& transform) {
    const Size& size = getContentSize();
    unsigned opacity = getDisplayedOpacity();
    if (size.width <= 0 || size.height <= 0 || opacity == 0) {
        return;
    }
    float length = m_vector.length();
    Vec2 direction(m_vector.x / length, m_vector.y / length);
    Vec2 corners[4] = {{0, size.height}, {0, 0}, {size.width, size.height}, {size.width, 0}};  // tl bl tr br
    Vec2 centre(size.width / 2, size.height / 2);
    float reach = 0.0f;
    for (const Vec2& corner : corners) {
        // The greatest distance of a corner from the centre, measured along the direction. A 200
        // by 100 layer with direction (0, -1) has a reach of 50: its top corners lie at -50 and
        // get t = 0, its bottom corners lie at 50 and get t = 1.
        reach = std::max(reach, std::fabs((corner - centre).dot(direction)));
    }
    Color3B tint = getDisplayedColor();
    auto vertex = [&](const Vec2& corner, float u, float v) {
        // 0 at the corner farthest against the direction, 1 at the one farthest along it.
        float t = reach > 0.0f ? (corner - centre).dot(direction) / reach * 0.5f + 0.5f : 0.0f;
        auto mix = [t](float from, float to) { return from + (to - from) * t; };
        float alpha = mix(m_startOpacity, m_endOpacity) * static_cast<float>(opacity) / 255.0f;
        auto channel = [&](uint8_t from, uint8_t to, uint8_t factor) {
            // The colour is multiplied by alpha as well (premultiplied alpha). A channel of 200 at
            // both ends, with a white tint, opaque ends and a layer opacity of 128, gives 200 *
            // 128 / 255, stored as 100.
            return static_cast<uint8_t>(mix(from, to) * factor / 255.0f * alpha / 255.0f);
        };
        return Vertex{corner.x,
                      corner.y,
                      0,
                      channel(m_startColor.r, m_endColor.r, tint.r),
                      channel(m_startColor.g, m_endColor.g, tint.g),
                      channel(m_startColor.b, m_endColor.b, tint.b),
                      static_cast<uint8_t>(alpha),
                      u,
                      v};
    };
    Quad quad;
    quad.tl = vertex(corners[0], 0, 0);
    quad.bl = vertex(corners[1], 0, 1);
    quad.tr = vertex(corners[2], 1, 0);
    quad.br = vertex(corners[3], 1, 1);
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_COLOR_NO_MVP);
    renderer.drawQuads(&quad, 1, nullptr, state, getBlendFunc(), transform);
}

}  // namespace engine
