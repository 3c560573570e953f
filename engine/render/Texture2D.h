#pragma once

#include <cstdint>

#include "engine/base/Ref.h"
#include "engine/math/Size.h"
#include "engine/render/GL.h"

namespace engine {

class Image;

// A GL texture of 8-bit RGBA pixels with premultiplied alpha (the renderer's default blend
// function expects it). Coordinates: the first row uploaded is texture row v = 0, which the
// engine's quads treat as the top of the picture.
//
// Creating, changing and destroying a texture needs the current GL context of the shell that
// owns the renderer; main thread only.
class Texture2D : public Ref {
public:
    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Uploads an image, premultiplying its alpha when it is not yet premultiplied. Returns
    // false (and stays empty) for an empty image or when GL refuses the texture.
    bool initWithImage(const Image& image);

    // Uploads premultiplied RGBA pixels (rows top to bottom); `pixels` may be null to
    // allocate an uninitialised texture (render targets, glyph atlases).
    bool initWithData(const uint8_t* pixels, int width, int height);

    // Replaces a rectangle of pixels (premultiplied RGBA, tightly packed rows).
    void updateWithData(const uint8_t* pixels, int x, int y, int width, int height);

    GLuint getName() const { return m_name; }
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    // The texture's size in design points (one point per pixel).
    Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    bool hasPremultipliedAlpha() const { return true; }

    // Linear (default) or nearest filtering.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

private:
    GLuint m_name = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace engine
