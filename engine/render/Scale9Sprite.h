#pragma once

#include <string>

#include "engine/render/Sprite.h"

namespace engine {

// A nine-slice sprite: the picture's corners keep their size, its edges stretch along one axis
// and its centre along both, so that a small frame picture covers any content size. The cap
// insets give the centre slice within the texture rectangle (pixels, origin at the rectangle's
// top-left corner); zero insets take the middle third. Where the content is smaller than the two
// corners together, the corners shrink in proportion. Main thread only.
class Scale9Sprite : public Sprite {
public:
    // Autoreleased; null when the picture cannot be loaded.
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& filename, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);

    void setCapInsets(const Rect& capInsets) { m_capInsets = capInsets; }
    const Rect& getCapInsets() const { return m_capInsets; }
    // The size to stretch to (the content size).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

    // Keeps the content size when only the picture changes, unless the sprite had none.
    void setSpriteFrame(SpriteFrame* frame) override;

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    Scale9Sprite() = default;

private:
    Rect m_capInsets;
};

}  // namespace engine
