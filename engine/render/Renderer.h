// engine/render: drawing with GL ES 2.0. The renderer batches quads in the order the node tree
// is visited; programs, program states, blend functions, textures, the texture cache, sprites,
// colour layers, nine-slice sprites, clipping containers and render textures live here.
// Depends on engine/base, engine/math, engine/scene and engine/storage (resource files);
// leaves the GL context and the window to engine/platform and text to engine/text.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Quad.h"

namespace engine {

class GLProgramState;
class Texture2D;

// The draw pass. Nodes hand their quads to drawQuads() while the tree is visited in z-order;
// consecutive quads that share texture, program state and blend function (and, for programs
// that take the model-view matrix, the same transform) go to GL in one draw call. Anything that
// changes GL state outside the batch (scissor, render targets, custom drawing) calls flush()
// first.
//
// Coordinates: design points, origin at the bottom left, y up; the design area (640 x 1136 by
// default) is mapped onto the viewport that the shell sets.
//
// Needs the shell's GL context to be current for its whole life; main thread only.
class Renderer {
public:
    // Largest number of quads in one draw call (16-bit indices).
    static constexpr size_t kMaxQuadsPerBatch = 16384;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Size of the design area in points (the projection's extent).
    void setDesignSize(const Size& size);
    const Size& getDesignSize() const { return m_designSize; }
    // Where the design area shows in the framebuffer, in pixels; `framebufferWidth/Height` is
    // the whole drawable, whose bars beginFrame() clears to black.
    void setViewport(int x, int y, int width, int height, int framebufferWidth, int framebufferHeight);

    // Starts a frame on the default framebuffer: clears bars to black and the design area to
    // `clearColor`, resets the draw-call counter.
    void beginFrame(const Color4F& clearColor);
    // Draws what is batched and closes the frame; getLastFrameDrawCalls() then tells its count.
    void endFrame();

    // Queues `count` quads with their texture (null for untextured programs), program state,
    // blend function and node-to-world transform. The quads are copied.
    void drawQuads(const Quad* quads, size_t count, Texture2D* texture, GLProgramState* state,
                   const BlendFunc& blend, const Mat4& transform);

    // Sends the batch to GL.
    void flush();

    // Restricts drawing to `worldRect` (design points, axis-aligned) intersected with the
    // current clip, until the matching popScissor().
    void pushScissor(const Rect& worldRect);
    void popScissor();

    // Redirects drawing into a framebuffer object of `width` x `height` pixels whose texture rows
    // run top to bottom like any loaded picture; endRenderTarget() restores the previous target.
    // Nestable.
    void beginRenderTarget(GLuint framebuffer, int width, int height);
    void endRenderTarget();

    const Mat4& getProjection() const { return m_target.projection; }

    // Draw calls issued since beginFrame() (or resetDrawCalls()).
    unsigned getDrawCalls() const { return m_drawCalls; }
    unsigned getLastFrameDrawCalls() const { return m_lastFrameDrawCalls; }
    void resetDrawCalls() { m_drawCalls = 0; }

    // Reads the design area of the current framebuffer back as an image (rows top first).
    Image readPixels();

private:
    struct Target {
        GLuint framebuffer = 0;
        int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
        Mat4 projection;
        std::vector<Rect> scissorPixels;  // clip rectangles in framebuffer pixels, innermost last
    };

    void applyScissor();
    Rect toPixels(const Rect& worldRect) const;

    Size m_designSize{640, 1136};
    int m_framebufferWidth = 640;
    int m_framebufferHeight = 1136;
    Target m_target;
    std::vector<Target> m_savedTargets;

    std::vector<Vertex> m_vertices;
    RefPtr<Texture2D> m_batchTexture;
    RefPtr<GLProgramState> m_batchState;
    BlendFunc m_batchBlend;
    Mat4 m_batchTransform;
    bool m_batchUsesModelView = false;

    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    unsigned m_drawCalls = 0;
    unsigned m_lastFrameDrawCalls = 0;
};

}  // namespace engine
