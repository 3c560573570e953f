// engine/platform: the shells that give the engine a GL context, input and a frame loop.
// HeadlessShell draws into an off-screen EGL pbuffer on Mesa's surfaceless platform (no display
// needed: tests, CI, the desktop edition's headless mode); WindowShell opens an SDL2 window.
// Depends on engine/base, math, render, scene, input, text (glyph atlases go with the GL context)
// and ui (the window hands wheel and keys to scroll views and edit boxes), on EGL and SDL2;
// knows nothing of the game.
#pragma once

#include <memory>
#include <string>

#include "engine/math/Color.h"

namespace engine {

class Renderer;

// An off-screen GL ES 2.0 context of a fixed framebuffer size with the engine's renderer. While
// it lives its context is current on the thread that created it (main thread only). Frames are
// stepped by the caller with a fixed delta.
class HeadlessShell {
public:
    HeadlessShell();
    ~HeadlessShell();
    HeadlessShell(const HeadlessShell&) = delete;
    HeadlessShell& operator=(const HeadlessShell&) = delete;

    // Creates the context and a framebuffer of `width` x `height` pixels showing the design
    // area whole. Returns false, with one line on standard error, when EGL or GL ES 2 is not
    // available; the shell is then unusable.
    bool init(int width = 640, int height = 1136);

    Renderer* getRenderer() const { return m_renderer.get(); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // One frame of the director with delta `dt` seconds (its updates, actions, drawing into the
    // framebuffer cleared to `clearColor`, autorelease drain). The director draws with this
    // shell's renderer from init() on.
    void stepFrame(float dt, const Color4F& clearColor = Color4F::BLACK);

    // Writes what the last frame drew as a PNG file; false when it cannot be written.
    bool saveScreenshot(const std::string& path);

private:
    // The EGL display, pbuffer surface and context.
    struct Native;

    std::unique_ptr<Native> m_native;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Renderer> m_renderer;
};

}  // namespace engine
