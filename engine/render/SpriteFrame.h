#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

class Texture2D;

// A rectangle of a texture that a sprite shows. The rectangle is in texture pixels with its
// origin at the picture's top-left corner (x right, y down), as picture editors count. A frame
// cut from a packed sheet may be trimmed: `offset` is how far the centre of the kept rectangle
// lies from the centre of the untrimmed picture (y up) and `originalSize` is that picture's size.
// Holds a reference to its texture. Main thread only.
class SpriteFrame : public Ref {
public:
    // Autoreleased; null for a null texture or a file the texture cache cannot load.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, const Vec2& offset,
                                          const Size& originalSize);
    static SpriteFrame* create(const std::string& filename, const Rect& rect);

    ~SpriteFrame() override;

    Texture2D* getTexture() const { return m_texture.get(); }
    const Rect& getRect() const { return m_rect; }
    const Vec2& getOffset() const { return m_offset; }
    const Size& getOriginalSize() const { return m_originalSize; }

private:
    SpriteFrame(Texture2D* texture, const Rect& rect, const Vec2& offset, const Size& originalSize);

    RefPtr<Texture2D> m_texture;
    Rect m_rect;
    Vec2 m_offset;
    Size m_originalSize;
};

}  // namespace engine
