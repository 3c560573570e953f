/*
 * Lets nodes be drawn into a texture, which a sprite then shows in the scene. Initialisation
 * attaches the texture to a framebuffer; begin() redirects the renderer to it, render() visits
 * nodes and end() restores the former target, so these calls must come in that order.
 * m_activeRenderer is set only between begin() and end() and marks an open pass. newImage() opens
 * a short pass of its own to read the pixels back.
 */
#include "engine/render/RenderTexture.h"

#include <cassert>
#include <new>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height) {
    return autoreleased(new (std::nothrow) RenderTexture(),
                        [&](RenderTexture* target) { return target->initWithSize(width, height); });
}

RenderTexture::~RenderTexture() {
    if (m_framebuffer != 0) {
        glDeleteFramebuffers(1, &m_framebuffer);
    }
}

bool RenderTexture::initWithSize(int width, int height) {
    if (!Node::init()) {
        return false;
    }
    // adopt() takes over the reference that new created, so no extra one is left to release.
    m_texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    if (m_texture == nullptr || !m_texture->initWithData(nullptr, width, height)) {
        return false;
    }
    // The binding is saved because the framebuffer in use need not be 0, for instance on platforms
    // where the screen is drawn through a framebuffer object.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // A texture allocated without data has undefined contents, so it is cleared to transparent
        // before anything can show it.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Restored before the status is examined, so the failure path also leaves the caller's
    // framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logError("engine", "render texture of %dx%d has no usable framebuffer (0x%x)", width, height, status);
        return false;
    }
    m_sprite.reset(Sprite::createWithTexture(m_texture.get()));
    if (!m_sprite) {
        return false;
    }
    setContentSize(m_texture->getContentSize());
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Centre of the picture: a 200 x 100 target puts the sprite at (100, 50).
    m_sprite->setPosition(Vec2(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f));
    return true;
}

void RenderTexture::begin() {
    assert(m_activeRenderer == nullptr && "begin() twice without end()");
    m_activeRenderer = Director::getInstance()->getRenderer();
    // Without a renderer the pass never opens, and render() and end() then do nothing to GL.
    if (m_activeRenderer != nullptr) {
        m_activeRenderer->beginRenderTarget(m_framebuffer, m_texture->getPixelsWide(),
                                            m_texture->getPixelsHigh());
    }
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    if (m_activeRenderer != nullptr) {
        // The clear has to follow begin(), since glClear affects the bound framebuffer. The colour
        // arrives unmultiplied and is premultiplied here: (1, 0, 0, 0.5) clears to (0.5, 0, 0,
        // 0.5).
        glClearColor(r * a, g * a, b * a, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void RenderTexture::render(Node* node) {
    if (m_activeRenderer != nullptr && node != nullptr) {
        // The identity parent transform places the node by its own transform alone, ignoring where
        // its parents stand in the scene.
        node->visit(*m_activeRenderer, Mat4::IDENTITY, true);
    }
}

void RenderTexture::end() {
    if (m_activeRenderer != nullptr) {
        m_activeRenderer->endRenderTarget();
    }
    m_activeRenderer = nullptr;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

Image RenderTexture::newImage() {
    Image image;
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer == nullptr) {
        return image;
    }
    // Uses the renderer directly, leaving m_activeRenderer alone. The read must sit between these
    // two calls to come from this framebuffer.
    renderer->beginRenderTarget(m_framebuffer, m_texture->getPixelsWide(), m_texture->getPixelsHigh());
    image = renderer->readPixels();
    renderer->endRenderTarget();
    return image;
}

void RenderTexture::draw(Renderer& renderer, const Mat4& transform) {
    // The sprite is not added as a child, so it is visited here by hand with this node's transform
    // as its parent.
    m_sprite->visit(renderer, transform, true);
}

}  // namespace engine
