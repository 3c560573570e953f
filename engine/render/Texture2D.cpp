/*
 * Owns one GL texture name and uploads pixels into it. Both init paths end in initWithData(),
 * which creates the name on first use, sets sampling and allocates storage; updateWithData() and
 * the filter setters then work on that storage. Each of them binds to unit 0 and leaves the
 * texture bound there.
 */
#include "engine/render/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/render/Image.h"

namespace engine {

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (m_name != 0) {
        glDeleteTextures(1, &m_name);
    }
}

bool Texture2D::initWithImage(const Image& image) {
    if (image.isEmpty()) {
        return false;
    }
    if (image.isPremultiplied()) {
        return initWithData(image.getPixels().data(), image.getWidth(), image.getHeight());
    }
    // The argument is const, so a copy is converted: half-transparent red (255, 0, 0, 128) becomes
    // about (128, 0, 0, 128).
    Image copy = image;
    copy.premultiplyAlpha();
    return initWithData(copy.getPixels().data(), copy.getWidth(), copy.getHeight());
}

bool Texture2D::initWithData(const uint8_t* pixels, int width, int height) {
    // Starting from 0 means that a failed query refuses every size. With a limit of 4096, a 4097 x
    // 10 texture is refused.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        logError("engine", "texture size %dx%d is not supported (largest %d)", width, height, maxSize);
        return false;
    }
    // A repeated init reuses the name and replaces its storage, but also puts filtering back to
    // linear.
    if (m_name == 0) {
        glGenTextures(1, &m_name);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Non-power-of-two sizes are fine in GL ES 2 only with clamping and without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Errors left over from earlier calls must not be taken for this upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) {
        logError("engine", "GL refused a texture of %dx%d", width, height);
        return false;
    }
    // Recorded only once GL has accepted the upload, so a refusal leaves the earlier size in
    // place.
    m_width = width;
    m_height = height;
    return true;
}

void Texture2D::updateWithData(const uint8_t* pixels, int x, int y, int width, int height) {
    // Name 0 would bind GL's default texture instead. The rectangle must lie inside the texture,
    // because GL rejects one that sticks out and changes nothing.
    if (m_name == 0 || width <= 0 || height <= 0) {
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void Texture2D::setAntiAliasTexParameters() {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters() {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

}  // namespace engine
