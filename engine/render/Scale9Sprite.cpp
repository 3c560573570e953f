/*
 * Draws one picture as up to nine quads that together fill the content size. The factories build
 * the sprite through Sprite's init methods and then store the cap insets, which matter only in
 * draw(). There the slice edges are worked out afresh from texture rectangle, insets and content
 * size, so a change to one of them needs no further update. The quads share one drawQuads() call.
 */
#include "engine/render/Scale9Sprite.h"

#include <algorithm>
#include <new>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create() {
    return autoreleased(new (std::nothrow) Scale9Sprite(), &Scale9Sprite::init);
}

Scale9Sprite* Scale9Sprite::create(const std::string& filename, const Rect& capInsets) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (texture == nullptr) {
        return nullptr;
    }
    return createWithSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())), capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (frame == nullptr) {
        return nullptr;
    }
    Scale9Sprite* sprite = autoreleased(new (std::nothrow) Scale9Sprite(),
                                        [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame); });
    if (sprite) {
        sprite->m_capInsets = capInsets;
    }
    return sprite;
}

// Also runs during initWithSpriteFrame(), after initWithTexture() has set the content size to the
// frame's rectangle. For a non-empty rectangle that size is therefore kept, not the frame's
// original size.
void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A copy, because the base method overwrites the content size.
    Size keep = getContentSize();
    bool hadPicture = getTexture() != nullptr && keep.width > 0 && keep.height > 0;
    Sprite::setSpriteFrame(frame);
    if (hadPicture) {
        setContentSize(keep);
    }
}

void Scale9Sprite::draw(Renderer& renderer, const Mat4& transform) {
    Texture2D* texture = getTexture();
    const Rect& rect = getTextureRect();
    const Size& size = getContentSize();
    if (texture == nullptr || rect.size.width <= 0 || rect.size.height <= 0 || size.width <= 0 ||
        size.height <= 0) {
        return;
    }
    Rect insets = m_capInsets;
    if (insets.size.width <= 0 || insets.size.height <= 0) {
        insets = Rect(rect.size.width / 3, rect.size.height / 3, rect.size.width / 3, rect.size.height / 3);
    }
    // Slice edges in the picture (pixels from its left / top) ...
    float left = std::clamp(insets.origin.x, 0.0f, rect.size.width);
    float top = std::clamp(insets.origin.y, 0.0f, rect.size.height);
    // The upper bound keeps left + right within the picture, so the middle slice cannot turn
    // negative. A 30 pixel wide picture with insets at x = 10, width 10, gives left 10 and right
    // 10.
    float right = std::clamp(rect.size.width - insets.getMaxX(), 0.0f, rect.size.width - left);
    float bottom = std::clamp(rect.size.height - insets.getMaxY(), 0.0f, rect.size.height - top);
    // ... and on screen, corners shrunk in proportion when they do not fit.
    float scaleX = left + right > size.width ? size.width / (left + right) : 1.0f;
    // Corners of 10 + 10 in a content length of 10 get scale 0.5 and take 5 each; the middle slice
    // is then empty and skipped below.
    float scaleY = top + bottom > size.height ? size.height / (top + bottom) : 1.0f;
    const float xs[4] = {0, left * scaleX, size.width - right * scaleX, size.width};
    const float ys[4] = {size.height, size.height - top * scaleY, bottom * scaleY, 0};  // top to bottom
    const float width = static_cast<float>(texture->getPixelsWide());
    const float height = static_cast<float>(texture->getPixelsHigh());
    const float us[4] = {rect.origin.x / width, (rect.origin.x + left) / width,
                         (rect.getMaxX() - right) / width, rect.getMaxX() / width};
    // v grows downwards from the picture's top, matching the top-to-bottom order of ys.
    const float vs[4] = {rect.origin.y / height, (rect.origin.y + top) / height,
                         (rect.getMaxY() - bottom) / height, rect.getMaxY() / height};
    // Supplies only the vertex colours; the loop replaces the positions and texture coordinates.
    Quad colour = makeQuad();
    Quad quads[9];
    int count = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (xs[column + 1] <= xs[column] || ys[row] <= ys[row + 1]) {
                continue;
            }
            // Flipping reads the edge list backwards: column 0 takes us[3] to us[2], which is the
            // right-hand slice, mirrored.
            int u0 = isFlippedX() ? 3 - column : column, u1 = isFlippedX() ? 2 - column : column + 1;
            int v0 = isFlippedY() ? 3 - row : row, v1 = isFlippedY() ? 2 - row : row + 1;
            Quad& q = quads[count++];
            q = colour;
            q.tl.x = q.bl.x = xs[column];
            q.tr.x = q.br.x = xs[column + 1];
            q.tl.y = q.tr.y = ys[row];
            q.bl.y = q.br.y = ys[row + 1];
            q.tl.u = q.bl.u = us[u0];
            q.tr.u = q.br.u = us[u1];
            q.tl.v = q.tr.v = vs[v0];
            q.bl.v = q.br.v = vs[v1];
        }
    }
    if (getGLProgramState() == nullptr) {
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_POSITION_TEXTURE_COLOR_NO_MVP));
    }
    renderer.drawQuads(quads, static_cast<size_t>(count), texture, getGLProgramState(), getBlendFunc(),
                       transform);
}

}  // namespace engine
