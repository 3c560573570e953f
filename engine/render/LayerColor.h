#pragma once

#include "engine/math/Color.h"
#include "engine/render/BlendFunc.h"
#include "engine/scene/Layer.h"

namespace engine {

// A layer filled with one colour: the node's colour, with its displayed opacity as alpha (the
// colour's alpha given at creation becomes the opacity). Drawn with the plain coloured program;
// the default blend function is the premultiplied one. Main thread only.
class LayerColor : public Layer {
public:
    // The design area's size; autoreleased.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    LayerColor() = default;

private:
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
