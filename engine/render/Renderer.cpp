/*
 * Collects quads into one vertex array and sends each run with equal state to GL as a single
 * indexed draw call. drawQuads() opens a new batch when the state differs or the quads do not fit,
 * and flush() uploads the vertices, sets program, texture and blending, draws, and empties the
 * batch. Projection, viewport and clip stack live together in m_target, so beginRenderTarget() can
 * save the set and endRenderTarget() can bring it back. A batch is drawn with whatever m_target
 * and the GL state hold at flush time, so the scissor and target methods flush before changing
 * either. Scissor and target calls must come in matching pairs.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// Depth range of the orthographic projection: nodes may carry a small z (vertex z), never more.
constexpr float kNear = -1024.0f;
constexpr float kFar = 1024.0f;

// Column-major matrix that maps left..right and bottom..top to -1..1. For 0..640 the x scale is 2
// / 640 and the offset -1, so x = 320 lands on 0. Passing bottom greater than top is allowed and
// turns the picture upside down, which beginRenderTarget() relies on.
Mat4 orthographic(float left, float right, float bottom, float top) {
    Mat4 m;
    std::fill(m.m.begin(), m.m.end(), 0.0f);
    m.m[0] = 2.0f / (right - left);
    m.m[5] = 2.0f / (top - bottom);
    m.m[10] = -2.0f / (kFar - kNear);
    m.m[12] = -(right + left) / (right - left);
    m.m[13] = -(top + bottom) / (top - bottom);
    m.m[14] = -(kFar + kNear) / (kFar - kNear);
    m.m[15] = 1.0f;
    return m;
}

// Treats the vertex as a point with w = 1 and ignores the matrix's bottom row, so it suits affine
// transforms only. The old coordinates are copied first because v is overwritten in place.
void transformVertex(const Mat4& t, Vertex& v) {
    float x = v.x, y = v.y, z = v.z;
    v.x = t.m[0] * x + t.m[4] * y + t.m[8] * z + t.m[12];
    v.y = t.m[1] * x + t.m[5] * y + t.m[9] * z + t.m[13];
    v.z = t.m[2] * x + t.m[6] * y + t.m[10] * z + t.m[14];
}

}  // namespace

Renderer::Renderer() {
    GLProgramCache::getInstance();
    glGenBuffers(1, &m_vertexBuffer);
    glGenBuffers(1, &m_indexBuffer);
    std::vector<GLushort> indices(kMaxQuadsPerBatch * 6);
    for (size_t quad = 0; quad < kMaxQuadsPerBatch; ++quad) {
        // The highest index is 16383 * 4 + 3 = 65535, exactly the largest GLushort; a bigger
        // kMaxQuadsPerBatch would wrap around here.
        auto base = static_cast<GLushort>(quad * 4);
        // Vertex order within a quad: tl, bl, tr, br.
        GLushort* out = &indices[quad * 6];
        // Two triangles, tl-bl-tr and br-tr-bl, with the same winding. Quad 1 has base 4 and gets
        // 4, 5, 6, 7, 6, 5.
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 3);
        out[4] = static_cast<GLushort>(base + 2);
        out[5] = static_cast<GLushort>(base + 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
    // Room for 1024 quads up front; the vector grows past that when needed, and clear() in flush()
    // keeps the capacity.
    m_vertices.reserve(4096);
    // Gives m_target a projection and a viewport of non-zero size before the first call from
    // outside.
    setViewport(0, 0, 640, 1136, 640, 1136);
}

Renderer::~Renderer() {
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteBuffers(1, &m_indexBuffer);
}

// While a render target is active only the size is stored, because m_target then describes the
// texture, whose projection comes from its own pixel size.
void Renderer::setDesignSize(const Size& size) {
    m_designSize = size;
    if (m_savedTargets.empty()) {
        m_target.projection = orthographic(0, size.width, 0, size.height);
    }
}

// Only records the values; GL sees the new viewport at the next beginFrame() or when
// endRenderTarget() restores this target.
void Renderer::setViewport(int x, int y, int width, int height, int framebufferWidth, int framebufferHeight) {
    assert(m_savedTargets.empty() && "the viewport changes only outside render targets");
    m_framebufferWidth = framebufferWidth;
    m_framebufferHeight = framebufferHeight;
    m_target.framebuffer = 0;
    m_target.viewportX = x;
    m_target.viewportY = y;
    m_target.viewportWidth = width;
    m_target.viewportHeight = height;
    m_target.projection = orthographic(0, m_designSize.width, 0, m_designSize.height);
}

void Renderer::beginFrame(const Color4F& clearColor) {
    assert(m_savedTargets.empty());
    m_drawCalls = 0;
    m_target.scissorPixels.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // glClear() ignores the viewport but obeys the scissor test, so the test must be off here for
    // black to reach the whole framebuffer.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, m_framebufferWidth, m_framebufferHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(m_target.viewportX, m_target.viewportY, m_target.viewportWidth, m_target.viewportHeight);
    // Now the scissor limits the second clear to the design area. With an 800 pixel wide
    // framebuffer and a 640 wide viewport at x = 80, columns 0..79 and 720..799 stay black.
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_target.viewportX, m_target.viewportY, m_target.viewportWidth, m_target.viewportHeight);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The flush comes first because it may add one more draw call to the count.
void Renderer::endFrame() {
    flush();
    m_lastFrameDrawCalls = m_drawCalls;
}

void Renderer::drawQuads(const Quad* quads, size_t count, Texture2D* texture, GLProgramState* state,
                         const BlendFunc& blend, const Mat4& transform) {
    if (count == 0 || state == nullptr) {
        return;
    }
    // Programs without the model-view matrix get their vertices transformed here on the CPU, so
    // quads of nodes with different transforms can still share a batch.
    bool usesModelView = state->getGLProgram()->usesModelView();
    bool sameBatch = m_batchTexture == texture && m_batchState == state && blend == m_batchBlend &&
                     (!usesModelView || transform == m_batchTransform);
    // A request that does not fit behind the queued quads starts a batch of its own: with 16380
    // queued and 10 arriving, the 16380 are drawn first. The loop below splits requests larger
    // than a whole batch.
    if (!sameBatch || m_vertices.size() / 4 + count > kMaxQuadsPerBatch) {
        // Must precede the assignments, since flush() draws with the old batch state and then sets
        // the texture and program state to null.
        flush();
        m_batchTexture.reset(texture);
        m_batchState.reset(state);
        m_batchBlend = blend;
        m_batchTransform = transform;
        m_batchUsesModelView = usesModelView;
    }
    while (count > 0) {
        size_t room = kMaxQuadsPerBatch - m_vertices.size() / 4;
        size_t take = std::min(room, count);
        // Reads the quads as a flat run of vertices, so Quad must be exactly four vertices without
        // padding, in the order the index buffer expects.
        const Vertex* first = &quads[0].tl;
        size_t start = m_vertices.size();
        m_vertices.insert(m_vertices.end(), first, first + take * 4);
        if (!usesModelView) {
            for (size_t i = start; i < m_vertices.size(); ++i) {
                transformVertex(transform, m_vertices[i]);
            }
        }
        quads += take;
        count -= take;
        // 40000 quads go out as 16384 and 16384 from here, while the last 7232 stay queued for a
        // later flush.
        if (count > 0) {
            // One batch is full: send it and go on with the same state.
            RefPtr<Texture2D> keepTexture = m_batchTexture;
            RefPtr<GLProgramState> keepState = m_batchState;
            flush();
            m_batchTexture = std::move(keepTexture);
            m_batchState = std::move(keepState);
            m_batchBlend = blend;
            m_batchTransform = transform;
            m_batchUsesModelView = usesModelView;
        }
    }
}

// Harmless on an empty batch: nothing is drawn or counted, and GL state is left as it was.
void Renderer::flush() {
    if (!m_vertices.empty() && m_batchState != nullptr) {
        GLProgram* program = m_batchState->getGLProgram();
        program->use();
        // A negative location means the program has no such uniform.
        if (program->getProjectionLocation() >= 0) {
            glUniformMatrix4fv(program->getProjectionLocation(), 1, GL_FALSE, m_target.projection.data());
        }
        if (program->getModelViewProjectionLocation() >= 0) {
            Mat4 mvp = m_target.projection * m_batchTransform;
            glUniformMatrix4fv(program->getModelViewProjectionLocation(), 1, GL_FALSE, mvp.data());
        }
        // Comes after use(), because uniforms are set on the program currently in use.
        m_batchState->apply();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_batchTexture ? m_batchTexture->getName() : 0);
        if (program->getTextureLocation() >= 0) {
            glUniform1i(program->getTextureLocation(), 0);
        }
        if (m_batchBlend == BlendFunc::DISABLE) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(m_batchBlend.src, m_batchBlend.dst);
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                     m_vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        constexpr GLuint positionSlot = GLProgram::slotOf(GLProgram::Attribute::Position);
        constexpr GLuint colorSlot = GLProgram::slotOf(GLProgram::Attribute::Color);
        constexpr GLuint texCoordSlot = GLProgram::slotOf(GLProgram::Attribute::TexCoord);
        glEnableVertexAttribArray(positionSlot);
        glEnableVertexAttribArray(colorSlot);
        glEnableVertexAttribArray(texCoordSlot);
        // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset into it,
        // hence offsetof.
        glVertexAttribPointer(positionSlot, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(colorSlot, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, r)));
        glVertexAttribPointer(texCoordSlot, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
        // Six indices for every four vertices: 10 quads are 40 vertices and 60 indices. The null
        // pointer is offset 0 in the bound index buffer.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT,
                       nullptr);
        ++m_drawCalls;
    }
    m_vertices.clear();
    m_batchTexture = nullptr;
    m_batchState = nullptr;
}

// Projects all four corners and takes their extremes, because a flipped projection swaps bottom
// and top. With a 640 point design width on a 320 pixel viewport at 0, x = 100 gives -0.6875 and
// then pixel 50.
Rect Renderer::toPixels(const Rect& worldRect) const {
    const Mat4& p = m_target.projection;
    float xs[2] = {worldRect.origin.x, worldRect.origin.x + worldRect.size.width};
    float ys[2] = {worldRect.origin.y, worldRect.origin.y + worldRect.size.height};
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (float x : xs) {
        for (float y : ys) {
            float ndcX = p.m[0] * x + p.m[4] * y + p.m[12];
            float ndcY = p.m[1] * x + p.m[5] * y + p.m[13];
            float px = m_target.viewportX + (ndcX + 1.0f) * 0.5f * m_target.viewportWidth;
            float py = m_target.viewportY + (ndcY + 1.0f) * 0.5f * m_target.viewportHeight;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    // Rounds the edges and not the size, so neighbouring rectangles share an edge. Edges 10.4 and
    // 20.6 become 10 and 21, width 11, and a neighbour starting at 20.6 also begins at 21.
    return Rect(std::round(minX), std::round(minY), std::round(maxX) - std::round(minX),
                std::round(maxY) - std::round(minY));
}

// Each stack entry is already cut by the one below it, so the top entry alone is the clip in
// force. Quads queued earlier are flushed under the old clip.
void Renderer::pushScissor(const Rect& worldRect) {
    flush();
    Rect pixels = toPixels(worldRect);
    if (!m_target.scissorPixels.empty()) {
        const Rect& outer = m_target.scissorPixels.back();
        float x0 = std::max(pixels.origin.x, outer.origin.x);
        float y0 = std::max(pixels.origin.y, outer.origin.y);
        float x1 = std::min(pixels.origin.x + pixels.size.width, outer.origin.x + outer.size.width);
        float y1 = std::min(pixels.origin.y + pixels.size.height, outer.origin.y + outer.size.height);
        // Rectangles that do not overlap would give a negative size, which glScissor() rejects.
        // Outer 0..100 and inner 150..200 give 100 - 150, clamped to 0, so nothing is drawn.
        pixels = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    m_target.scissorPixels.push_back(pixels);
    applyScissor();
}

void Renderer::popScissor() {
    assert(!m_target.scissorPixels.empty() && "popScissor without pushScissor");
    // The queued quads belong to the clip about to be removed, so they are drawn before it goes.
    flush();
    m_target.scissorPixels.pop_back();
    applyScissor();
}

void Renderer::applyScissor() {
    if (m_target.scissorPixels.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& r = m_target.scissorPixels.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(r.origin.x), static_cast<GLint>(r.origin.y),
              static_cast<GLsizei>(r.size.width), static_cast<GLsizei>(r.size.height));
}

void Renderer::beginRenderTarget(GLuint framebuffer, int width, int height) {
    flush();
    m_savedTargets.push_back(m_target);
    // A fresh Target has an empty clip stack, so clips of the outer target do not cut drawing into
    // this one.
    m_target = Target();
    m_target.framebuffer = framebuffer;
    m_target.viewportWidth = width;
    m_target.viewportHeight = height;
    // Top of the drawing at texture row 0, like a picture loaded from a file.
    m_target.projection = orthographic(0, static_cast<float>(width), static_cast<float>(height), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    applyScissor();
}

void Renderer::endRenderTarget() {
    assert(!m_savedTargets.empty() && "endRenderTarget without beginRenderTarget");
    // Draws the remaining quads while the inner framebuffer and its projection are still in force.
    flush();
    m_target = m_savedTargets.back();
    m_savedTargets.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, m_target.framebuffer);
    glViewport(m_target.viewportX, m_target.viewportY, m_target.viewportWidth, m_target.viewportHeight);
    // Puts back the clip that was active before beginRenderTarget(), or turns the test off when
    // there was none.
    applyScissor();
}

Image Renderer::readPixels() {
    // Quads still queued have to reach the framebuffer before it is read.
    flush();
    int width = m_target.viewportWidth;
    int height = m_target.viewportHeight;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(m_target.viewportX, m_target.viewportY, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 rows.data());
    // GL reads bottom row first; a render target already holds its top row first.
    bool bottomFirst = m_savedTargets.empty();
    std::vector<uint8_t> pixels(rows.size());
    size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // With three rows on the default framebuffer, image row 0 is copied from row 2, row 1 from
        // row 1 and row 2 from row 0.
        int source = bottomFirst ? height - 1 - y : y;
        std::memcpy(&pixels[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(source) * stride],
                    stride);
    }
    Image image;
    image.initWithRgbaData(std::move(pixels), width, height, true);
    return image;
}

}  // namespace engine
