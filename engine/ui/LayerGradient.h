#pragma once

#include "engine/render/LayerColor.h"

namespace engine {

// A layer filled with a linear gradient from a start colour and opacity to an end colour and
// opacity, along a direction vector (default (0, -1): from the top edge down to the bottom
// edge). The layer's own colour and opacity multiply both ends. Main thread only.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector = Vec2(0, -1));

    void setStartColor(const Color3B& color) { m_startColor = color; }
    const Color3B& getStartColor() const { return m_startColor; }
    void setEndColor(const Color3B& color) { m_endColor = color; }
    const Color3B& getEndColor() const { return m_endColor; }
    void setStartOpacity(uint8_t opacity) { m_startOpacity = opacity; }
    uint8_t getStartOpacity() const { return m_startOpacity; }
    void setEndOpacity(uint8_t opacity) { m_endOpacity = opacity; }
    uint8_t getEndOpacity() const { return m_endOpacity; }
    // The direction of the gradient; a zero vector keeps the previous one.
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return m_vector; }

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    LayerGradient() = default;

private:
    Color3B m_startColor = Color3B(0, 0, 0);
    Color3B m_endColor = Color3B(0, 0, 0);
    uint8_t m_startOpacity = 255;
    uint8_t m_endOpacity = 255;
    Vec2 m_vector{0, -1};
};

}  // namespace engine
