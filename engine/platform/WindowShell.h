#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/math/Color.h"
#include "engine/platform/Letterbox.h"
#include "engine/render/Image.h"

namespace engine {

class Renderer;

// A desktop window with a GL ES 2.0 context (SDL2) that runs the director's frames. The design
// area is shown whole in the window with black bars where the aspects differ; the window may be
// resized. The left mouse button acts as touch 0 and touch-screen fingers as touches of their
// own, both in design coordinates. Keys go to the director's event dispatcher (keyboard
// listeners) unless an edit box has the focus; the mouse wheel scrolls the scroll view under the
// pointer, and where there is none its notches go to the keyboard listeners. F11 toggles full
// screen. While the window is hidden or minimised the frame loop stops
// (the director's stopAnimation) and restarts when it is shown again.
//
// One per process; main thread only.
class WindowShell {
public:
    WindowShell();
    ~WindowShell();
    WindowShell(const WindowShell&) = delete;
    WindowShell& operator=(const WindowShell&) = delete;

    // Opens the window, `width` x `height` window units (0: the design size scaled to fit the
    // screen). False, with one line on standard error, when SDL has no video or GL ES 2.
    bool init(const std::string& title, int width = 0, int height = 0);

    // Runs frames until the window is closed or quit() is called, or `maxFrames` frames were
    // drawn (0: no limit). Frames are paced by the director's animation interval.
    void run(unsigned maxFrames = 0);
    void quit() { m_quit = true; }

    // Called once per pass of the loop, before the frame and also while the window is hidden
    // (the platform's queued answers are delivered there).
    void setLoopCallback(std::function<void()> onPass) { m_onPass = std::move(onPass); }
    // Called when the frame loop stops because the window was hidden, and when it restarts.
    void setVisibilityCallbacks(std::function<void()> onHidden, std::function<void()> onShown);

    // Full screen at the desktop's resolution, or back to the window; F11 toggles it.
    void setFullScreen(bool fullScreen);
    bool isFullScreen() const { return m_fullScreen; }

    Renderer* getRenderer() const { return m_renderer.get(); }
    // The window's SDL_Window*, for callers that talk to SDL themselves; null before init().
    void* getNativeWindow() const;
    const Letterbox& getLetterbox() const { return m_letterbox; }
    void setClearColor(const Color4F& color) { m_clearColor = color; }
    // The design area of the last frame drawn.
    Image readPixels();

private:
    // The SDL window, its GL context and the handling of SDL's events.
    struct Native;

    void updateViewport();
    Vec2 toDesign(float windowX, float windowY) const;
    void setHidden(bool hidden);

    std::unique_ptr<Native> m_native;
    std::unique_ptr<Renderer> m_renderer;
    Letterbox m_letterbox;
    Color4F m_clearColor = Color4F::BLACK;
    bool m_quit = false;
    bool m_hidden = false;
    bool m_mouseDown = false;
    std::function<void()> m_onPass;
    bool m_fullScreen = false;
    std::function<void()> m_onHidden;
    std::function<void()> m_onShown;
};

}  // namespace engine
