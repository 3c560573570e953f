/*
 * Shows a rectangle of a texture as a single tinted quad. The factories end in initWithTexture(),
 * and those given a frame then apply it through setSpriteFrame(). Texture, rectangle and frame
 * offset are kept as they are set, and makeQuad() turns them into positions, texture coordinates
 * and colour at each draw. The content size follows the untrimmed size, so it can be larger than
 * the quad that is drawn.
 */
#include "engine/render/Sprite.h"

#include <new>
#include <utility>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite* Sprite::create() {
    return autoreleased(new (std::nothrow) Sprite(), &Sprite::init);
}

Sprite* Sprite::create(const std::string& filename) {
    return autoreleased(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        return nullptr;
    }
    return createWithTexture(texture, rect);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createWithTexture(texture, Rect::ZERO);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) Sprite(),
                        [&](Sprite* s) { return s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) Sprite(),
                        [&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

Sprite::Sprite() = default;

Sprite::~Sprite() = default;

// A sprite without a texture is valid; draw() skips it until one is set.
bool Sprite::init() {
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // No rectangle reset here, because the lines below choose it: the caller's, or the whole
    // texture for Rect::ZERO.
    setTexture(texture, false);
    if (texture != nullptr) {
        setTextureRect(rect == Rect::ZERO ? Rect(Vec2::ZERO, texture->getContentSize()) : rect);
    }
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    return texture != nullptr && initWithTexture(texture, Rect::ZERO);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr || !initWithTexture(frame->getTexture(), frame->getRect())) {
        return false;
    }
    // Replaces the plain rectangle with the frame's original size and offset. The call is virtual,
    // so a subclass's override runs during initialisation too.
    setSpriteFrame(frame);
    return true;
}

// Takes the whole texture only if there was none before; swapping one texture for another keeps
// the current rectangle and content size.
void Sprite::setTexture(Texture2D* texture) {
    setTexture(texture, m_texture == nullptr);
}

void Sprite::setTexture(Texture2D* texture, bool resetRect) {
    m_texture.reset(texture);
    // With a null texture the old rectangle and content size stay.
    if (resetRect && texture != nullptr) {
        setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    }
}

void Sprite::setTexture(const std::string& filename) {
    // If the picture cannot be loaded, the sprite loses its current texture and draws nothing.
    setTexture(TextureCache::getInstance()->addImage(filename), true);
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, rect.size);
}

// Centres the trimmed picture in the untrimmed area: a 60 x 40 rectangle within 100 x 80 gets the
// offset (20, 20).
void Sprite::setTextureRect(const Rect& rect, const Size& untrimmedSize) {
    m_textureRect = rect;
    m_frameOffset = Vec2((untrimmedSize.width - rect.size.width) * 0.5f,
                         (untrimmedSize.height - rect.size.height) * 0.5f);
    setContentSize(untrimmedSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    m_spriteFrame.reset(frame);
    setTexture(frame->getTexture(), false);
    setTextureRect(frame->getRect(), frame->getOriginalSize());
    // Must follow setTextureRect(), which overwrites the offset. The frame's own offset counts
    // from the centred position, so (5, -3) on top of (20, 20) gives (25, 17).
    m_frameOffset += frame->getOffset();
}

// An unknown name gives a null frame, which leaves the sprite unchanged.
void Sprite::setSpriteFrame(const std::string& name) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

// Compares texture and rectangle, not the frame object, so a different frame showing the same area
// also counts as displayed.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame != nullptr && m_texture == frame->getTexture() && frame->getRect() == m_textureRect;
}

// Null clears the program state, and the next draw() picks the default again.
void Sprite::setGLProgram(GLProgram* program) {
    setGLProgramState(program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr);
}

GLProgram* Sprite::getGLProgram() const {
    return m_programState ? m_programState->getGLProgram() : nullptr;
}

void Sprite::setGLProgramState(GLProgramState* state) {
    m_programState.reset(state);
}

Quad Sprite::makeQuad() const {
    Quad quad;
    float left = m_frameOffset.x;
    float bottom = m_frameOffset.y;
    float right = left + m_textureRect.size.width;
    float top = bottom + m_textureRect.size.height;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (m_texture != nullptr) {
        // Texture coordinates are fractions of the texture's pixel size: x = 64 with width 32 in a
        // 256 pixel wide texture gives 0.25 to 0.375.
        float width = static_cast<float>(m_texture->getPixelsWide());
        float height = static_cast<float>(m_texture->getPixelsHigh());
        u0 = m_textureRect.origin.x / width;
        u1 = (m_textureRect.origin.x + m_textureRect.size.width) / width;
        v0 = m_textureRect.origin.y / height;
        v1 = (m_textureRect.origin.y + m_textureRect.size.height) / height;
    }
    // Swapping the coordinates mirrors the picture inside the quad without moving the quad.
    if (m_flippedX) {
        std::swap(u0, u1);
    }
    if (m_flippedY) {
        std::swap(v0, v1);
    }
    // v0 is the picture's top edge, so it goes with the upper y.
    quad.tl = Vertex{left, top, 0, 255, 255, 255, 255, u0, v0};
    quad.bl = Vertex{left, bottom, 0, 255, 255, 255, 255, u0, v1};
    quad.tr = Vertex{right, top, 0, 255, 255, 255, 255, u1, v0};
    quad.br = Vertex{right, bottom, 0, 255, 255, 255, 255, u1, v1};
    Color3B color = getDisplayedColor();
    unsigned opacity = getDisplayedOpacity();
    // Premultiplies the colour to match premultiplied texture pixels: 200 at opacity 128 becomes
    // 200 * 128 / 255 = 100, rounded down.
    if (m_opacityModifyRGB) {
        color = Color3B(static_cast<uint8_t>(color.r * opacity / 255),
                        static_cast<uint8_t>(color.g * opacity / 255),
                        static_cast<uint8_t>(color.b * opacity / 255));
    }
    quad.setColor(color.r, color.g, color.b, static_cast<uint8_t>(opacity));
    return quad;
}

void Sprite::draw(Renderer& renderer, const Mat4& transform) {
    if (m_texture == nullptr || m_textureRect.size.width <= 0 || m_textureRect.size.height <= 0) {
        return;
    }
    if (m_programState == nullptr) {
        // Taken at the first draw, not at creation, so that sprites can be built without GL.
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP));
    }
    // A local quad is enough, since drawQuads() copies its vertices into the batch.
    Quad quad = makeQuad();
    renderer.drawQuads(&quad, 1, m_texture.get(), m_programState.get(), m_blendFunc, transform);
}

}  // namespace engine
