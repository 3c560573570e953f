#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/math/Rect.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

namespace engine {

class GLProgram;
class GLProgramState;
class SpriteFrame;
class Texture2D;

// A node that shows a rectangle of a texture over its content size, tinted by its displayed
// colour and opacity, optionally flipped. By default it draws with the standard textured
// program without model-view matrix and the shared program state, so that sprites of one texture
// batch into one draw call. Holds a reference to its texture, sprite frame and program state.
// Main thread only.
class Sprite : public Node {
public:
    // All factories return an autoreleased sprite, or null when the picture cannot be loaded
    // (the texture cache has written why).
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the SpriteFrameCache.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    // The whole texture when `rect` is Rect::ZERO; a null texture gives an empty sprite.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithFile(const std::string& filename);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // Changes the texture. A sprite that had no texture (or `resetRect`) shows the whole new one;
    // otherwise the texture rectangle stays as it is.
    virtual void setTexture(Texture2D* texture);
    void setTexture(Texture2D* texture, bool resetRect);
    // The texture cache's texture for `filename`, shown whole; a missing file leaves the sprite
    // without texture.
    void setTexture(const std::string& filename);
    Texture2D* getTexture() const { return m_texture.get(); }

    // The rectangle of the texture to show (pixels, origin top left); the content size becomes
    // the rectangle's size.
    virtual void setTextureRect(const Rect& rect);
    // The same with the untrimmed size as content size (the rectangle centred in it).
    void setTextureRect(const Rect& rect, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_textureRect; }

    // Shows a frame (its texture, rectangle, trim offset and untrimmed size). Null is ignored.
    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& name);
    // The frame last set, or null when the sprite was given a texture and rectangle directly.
    SpriteFrame* getSpriteFrame() const { return m_spriteFrame.get(); }
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { m_flippedX = flipped; }
    bool isFlippedX() const { return m_flippedX; }
    void setFlippedY(bool flipped) { m_flippedY = flipped; }
    bool isFlippedY() const { return m_flippedY; }

    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // Draws with `program` and its shared state (null restores the standard program).
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const;
    // Draws with a state of its own (uniforms set on it affect this sprite only). Null restores
    // the standard program's shared state, which the sprite takes when it first draws.
    void setGLProgramState(GLProgramState* state);
    // Null until a program or state is set or the sprite has drawn once.
    GLProgramState* getGLProgramState() const { return m_programState.get(); }

    // Whether the vertex colour's RGB is multiplied by the opacity (on: right for the engine's
    // premultiplied textures).
    void setOpacityModifyRGB(bool modify) { m_opacityModifyRGB = modify; }
    bool isOpacityModifyRGB() const { return m_opacityModifyRGB; }

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    Sprite();
    ~Sprite() override;

    // The quad in node coordinates with the current colour, rectangle and flips.
    Quad makeQuad() const;

private:
    RefPtr<Texture2D> m_texture;
    RefPtr<SpriteFrame> m_spriteFrame;
    RefPtr<GLProgramState> m_programState;
    Rect m_textureRect;
    Vec2 m_frameOffset;  // where the rectangle sits within the content size, bottom left
    bool m_flippedX = false;
    bool m_flippedY = false;
    bool m_opacityModifyRGB = true;
    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
