#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;
class Texture2D;

// An off-screen texture of a fixed size that nodes can be drawn into, shown by the render
// texture's own sprite (whose content is the texture, right side up) when the render texture is
// part of the scene. Drawing goes between begin() (or beginWithClear()) and end(), with the
// director's renderer: render(node) draws a subtree at the node's own position, in the texture's
// pixels (origin bottom left). The texture is an ordinary texture: sprites may show it.
//
// Needs the current GL context; main thread only.
class RenderTexture : public Node {
public:
    // Autoreleased; null (one line on standard error) when GL refuses the texture or the
    // framebuffer.
    static RenderTexture* create(int width, int height);

    // Starts drawing into the texture; beginWithClear() also clears it to a colour (straight
    // alpha; stored premultiplied). Without a renderer set on the director both do nothing.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    // Draws `node` and its subtree with its own transform (its parent's is ignored).
    void render(Node* node);
    void end();
    // Clears the whole texture at once (begin, clear, end).
    void clear(float r, float g, float b, float a);

    Sprite* getSprite() const { return m_sprite.get(); }
    Texture2D* getTexture() const { return m_texture.get(); }
    // The texture's pixels (premultiplied RGBA, top row first).
    Image newImage();

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    RenderTexture() = default;
    ~RenderTexture() override;
    bool initWithSize(int width, int height);

private:
    GLuint m_framebuffer = 0;
    RefPtr<Texture2D> m_texture;
    RefPtr<Sprite> m_sprite;
    Renderer* m_activeRenderer = nullptr;  // set between begin() and end()
};

}  // namespace engine
