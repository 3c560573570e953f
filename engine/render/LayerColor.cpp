/*
 * Draws a rectangle of one colour that covers the node's content size. The creation colour is
 * split into node colour and opacity, and the size lives only in the node's content size, so the
 * change methods need nothing more than setContentSize(). draw() rebuilds the quad from the
 * displayed values each time, so a change shows up at the next draw without any cached geometry to
 * refresh.
 */
#include "engine/render/LayerColor.h"

#include <new>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Quad.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

LayerColor* LayerColor::create() {
    Size size = Director::getInstance()->getWinSize();
    // Opacity starts at 0, so a layer made this way draws nothing until its opacity is raised.
    return create(Color4B(0, 0, 0, 0), size.width, size.height);
}

LayerColor* LayerColor::create(const Color4B& color) {
    Size size = Director::getInstance()->getWinSize();
    return create(color, size.width, size.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return autoreleased(new (std::nothrow) LayerColor(),
                        [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

bool LayerColor::init() {
    Size size = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The base class is set up before the setters below touch node properties.
    if (!Layer::init()) {
        return false;
    }
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width) {
    setContentSize(Size(width, getContentSize().height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(getContentSize().width, height));
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

void LayerColor::draw(Renderer& renderer, const Mat4& transform) {
    const Size& size = getContentSize();
    unsigned opacity = getDisplayedOpacity();
    // Nothing is submitted for an empty or fully transparent layer.
    if (size.width <= 0 || size.height <= 0 || opacity == 0) {
        return;
    }
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_COLOR_NO_MVP);
    Color3B color = getDisplayedColor();
    // Premultiplies to suit the default blend function. The product is computed as unsigned, so it
    // does not overflow a byte, and the division truncates: 200 at opacity 128 gives 25600 / 255 =
    // 100.
    auto r = static_cast<uint8_t>(color.r * opacity / 255);
    auto g = static_cast<uint8_t>(color.g * opacity / 255);
    auto b = static_cast<uint8_t>(color.b * opacity / 255);
    auto a = static_cast<uint8_t>(opacity);
    Quad quad;
    // Corners are in node space with y pointing up, so the top edge lies at size.height while v is
    // 0 there.
    quad.tl = Vertex{0, size.height, 0, r, g, b, a, 0, 0};
    quad.bl = Vertex{0, 0, 0, r, g, b, a, 0, 1};
    quad.tr = Vertex{size.width, size.height, 0, r, g, b, a, 1, 0};
    quad.br = Vertex{size.width, 0, 0, r, g, b, a, 1, 1};
    // There is no texture, and the node's transform goes along separately because the corners
    // above are untransformed.
    renderer.drawQuads(&quad, 1, nullptr, state, m_blendFunc, transform);
}

}  // namespace engine
