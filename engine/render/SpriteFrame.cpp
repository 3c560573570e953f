/*
 * Makes frames whose fields are fixed at construction. The shorter factories funnel into the
 * four-argument createWithTexture(), which alone checks for a null texture and allocates.
 */
#include "engine/render/SpriteFrame.h"

#include <new>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, const Vec2& offset,
                                            const Size& originalSize) {
    // create() relies on this check, because addImage() returns null for a file it cannot load and
    // that null is passed straight in here.
    if (texture == nullptr) {
        return nullptr;
    }
    return autoreleased(new (std::nothrow) SpriteFrame(texture, rect, offset, originalSize));
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return createWithTexture(TextureCache::getInstance()->addImage(filename), rect);
}

SpriteFrame::SpriteFrame(Texture2D* texture, const Rect& rect, const Vec2& offset, const Size& originalSize)
    : m_texture(texture), m_rect(rect), m_offset(offset), m_originalSize(originalSize) {}

SpriteFrame::~SpriteFrame() = default;

}  // namespace engine
