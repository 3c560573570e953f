/*
 * Opens an SDL window with a GL ES 2 context and runs the director's frames in it. Each pass of
 * run() first drains SDL's events through handleEvent(), which turns them into touches, keys,
 * scrolling, typing or changes of the window's state, and then draws one frame unless the
 * director's animation is stopped. The letterbox links output and input: updateViewport() computes
 * it for drawing, and toDesign() uses the same one to place pointer positions. init() has to
 * succeed before run().
 */
#include "engine/platform/WindowShell.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <SDL2/SDL.h>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/GraphicsResources_internal.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"

namespace engine {

namespace {

// Fingers get touch ids above the mouse's 0.
EventKeyboard::KeyCode keyCodeOf(SDL_Keycode key) {
    // Left and right Ctrl, and both Enter keys, become one code each. Unknown tells handleEvent()
    // to drop the key.
    switch (key) {
        case SDLK_SPACE:
            return EventKeyboard::KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return EventKeyboard::KeyCode::Enter;
        case SDLK_ESCAPE:
            return EventKeyboard::KeyCode::Escape;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return EventKeyboard::KeyCode::Ctrl;
        case SDLK_a:
            return EventKeyboard::KeyCode::A;
        case SDLK_PAGEUP:
            return EventKeyboard::KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return EventKeyboard::KeyCode::PageDown;
        case SDLK_F11:
            return EventKeyboard::KeyCode::F11;
        default:
            return EventKeyboard::KeyCode::Unknown;
    }
}

int touchIdForFinger(SDL_FingerID finger) {
    // SDL's finger ids are 64 bits wide. Keeping the low 30 bits and adding 1 gives 1 to
    // 0x40000000, which fits a positive int and never equals the mouse's 0. Finger 0 becomes touch
    // 1, finger 5 touch 6.
    return 1 + static_cast<int>(finger & 0x3FFFFFFF);
}

}  // namespace

// Keeps SDL's types out of the header. As a nested type it may use the shell's private members,
// which handleEvent() relies on.
struct WindowShell::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // Turns one SDL event into what `shell` does with it: touches, wheel scrolls, typing,
    // resizes and visibility changes.
    static void handleEvent(WindowShell& shell, const SDL_Event& event);
};

WindowShell::WindowShell() : m_native(std::make_unique<Native>()) {}

WindowShell::~WindowShell() {
    // Comes first because GL objects need their context to be deleted; the context in turn goes
    // before the window it was made for.
    releaseGraphicsResources(m_renderer);
    if (m_native->context != nullptr) {
        SDL_GL_DeleteContext(m_native->context);
    }
    if (m_native->window != nullptr) {
        SDL_DestroyWindow(m_native->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool WindowShell::init(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logError("engine", "no video for a window (%s)", SDL_GetError());
        return false;
    }
    Size design = Director::getInstance()->getWinSize();
    // One missing side is enough for both to be computed, so a lone width or height is not kept.
    if (width <= 0 || height <= 0) {
        // The design size, shrunk to fit the usable screen area.
        SDL_Rect usable{0, 0, static_cast<int>(design.width), static_cast<int>(design.height)};
        // The rectangle starts as the design size, so a query that leaves it alone gives a scale
        // of 0.95.
        SDL_GetDisplayUsableBounds(0, &usable);
        // The 1.0 keeps the window from growing beyond the design size; 0.95 leaves a margin.
        // Design 640 x 1136 on a usable 1920 x 1080: min(1, 2.85, 0.903) gives a window of about
        // 578 x 1026.
        float scale = std::min({1.0f, static_cast<float>(usable.w) * 0.95f / design.width,
                                static_cast<float>(usable.h) * 0.95f / design.height});
        width = static_cast<int>(design.width * scale);
        height = static_cast<int>(design.height * scale);
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // With high DPI allowed the drawable can have more pixels than the window has units. That is
    // why viewport code asks for the drawable size and pointer code needs both sizes.
    m_native->window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_native->window == nullptr) {
        logError("engine", "the window cannot be opened (%s)", SDL_GetError());
        return false;
    }
    m_native->context = SDL_GL_CreateContext(m_native->window);
    if (m_native->context == nullptr || SDL_GL_MakeCurrent(m_native->window, m_native->context) != 0) {
        logError("engine", "no GL ES 2 context for the window (%s)", SDL_GetError());
        return false;
    }
    keepGraphicsDriverLoaded();
    // Pacing comes from the animation interval; a swap that waits for the display is fine too.
    SDL_GL_SetSwapInterval(1);
    m_renderer = std::make_unique<Renderer>();
    m_renderer->setDesignSize(design);
    // Reads the design size back from the renderer, so it must follow setDesignSize().
    updateViewport();
    Director::getInstance()->setRenderer(m_renderer.get());
    return true;
}

void WindowShell::setVisibilityCallbacks(std::function<void()> onHidden, std::function<void()> onShown) {
    // Stored only: setHidden() calls them at the next change, so a window already hidden does not
    // trigger onHidden here. Either may be empty.
    m_onHidden = std::move(onHidden);
    m_onShown = std::move(onShown);
}

// Must run after every change of the drawable's size. Until then both the picture and toDesign()
// work with the old letterbox.
void WindowShell::updateViewport() {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_native->window, &drawableWidth, &drawableHeight);
    m_letterbox = Letterbox::fit(m_renderer->getDesignSize(), drawableWidth, drawableHeight);
    m_renderer->setViewport(m_letterbox.x, m_letterbox.y, m_letterbox.width, m_letterbox.height,
                            drawableWidth, drawableHeight);
}

// Takes window units with the origin at the top left. The sizes are asked for on each call, while
// the letterbox is the one stored by the last updateViewport().
Vec2 WindowShell::toDesign(float windowX, float windowY) const {
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    SDL_GetWindowSize(m_native->window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(m_native->window, &drawableWidth, &drawableHeight);
    return m_letterbox.windowToDesign(Vec2(windowX, windowY), m_renderer->getDesignSize(), windowWidth,
                                      windowHeight, drawableWidth, drawableHeight);
}

void WindowShell::setHidden(bool hidden) {
    // Several SDL events can report the same change, for example RESTORED followed by EXPOSED.
    // Ignoring repeats keeps each callback to one call per real change.
    if (hidden == m_hidden) {
        return;
    }
    m_hidden = hidden;
    Director* director = Director::getInstance();
    if (hidden) {
        // The director is stopped before the callback and started again before the other one, so
        // callbacks find it already in its new state.
        director->stopAnimation();
        if (m_onHidden) {
            m_onHidden();
        }
    } else {
        director->startAnimation();
        if (m_onShown) {
            m_onShown();
        }
    }
}

void WindowShell::Native::handleEvent(WindowShell& shell, const SDL_Event& event) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    switch (event.type) {
        case SDL_QUIT:
            // Only sets the flag; run() tests it once the queue is empty, so events behind this
            // one are still handled.
            shell.m_quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // SDL sends this for resizes by the user and by the program alike.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    shell.updateViewport();
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    shell.setHidden(true);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_EXPOSED:
                    shell.setHidden(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; the finger events below handle those.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                !shell.m_mouseDown) {
                // m_mouseDown keeps touch 0 in order: one began, then moves, then one ended. Moves
                // without the button held and releases without a recorded press are dropped.
                shell.m_mouseDown = true;
                dispatcher->handleTouchesBegan({0}, {shell.toDesign(static_cast<float>(event.button.x),
                                                                    static_cast<float>(event.button.y))});
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && shell.m_mouseDown) {
                dispatcher->handleTouchesMoved({0}, {shell.toDesign(static_cast<float>(event.motion.x),
                                                                    static_cast<float>(event.motion.y))});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                shell.m_mouseDown) {
                shell.m_mouseDown = false;
                dispatcher->handleTouchesEnded({0}, {shell.toDesign(static_cast<float>(event.button.x),
                                                                    static_cast<float>(event.button.y))});
            }
            break;
        case SDL_MOUSEWHEEL: {
            // The wheel scrolls the scroll view under the pointer; where there is none its
            // notches go to the keyboard listeners.
            // Where the pointer was when the wheel turned, not where it is now.
            const int x = event.wheel.mouseX, y = event.wheel.mouseY;
            // Flipped direction means SDL reports the values reversed, so the sign is turned back:
            // y = 2 flipped becomes -2, which scrolls as -2 or counts as WheelDown.
            const float lines = static_cast<float>(event.wheel.y) *
                                (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            // A purely horizontal turn has y = 0 and does nothing. The keyboard listeners get the
            // wheel only when dispatchWheel() returns false.
            if (lines != 0.0f && !ScrollView::dispatchWheel(
                                     shell.toDesign(static_cast<float>(x), static_cast<float>(y)), lines)) {
                dispatcher->handleKeyPressed(lines > 0 ? EventKeyboard::KeyCode::WheelUp
                                                       : EventKeyboard::KeyCode::WheelDown);
            }
            break;
        }
        case SDL_TEXTINPUT:
            // The keyboard types into the focused edit box.
            EditBox::insertText(event.text.text);
            break;
        case SDL_KEYDOWN:
            // While an edit box has the focus its characters arrive as SDL_TEXTINPUT, so only
            // Backspace and Enter are acted on here; other keys, F11 included, go no further.
            if (EditBox::getFocused() != nullptr) {
                // Typing: the keys belong to the edit box.
                if (event.key.keysym.sym == SDLK_BACKSPACE) {
                    // Repeats are not filtered, so holding the key keeps deleting.
                    EditBox::deleteBackward();
                } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                    EditBox::pressReturn();
                }
            } else if (event.key.keysym.sym == SDLK_F11) {
                // Without this test, holding F11 would switch back and forth with every key
                // repeat.
                if (event.key.repeat == 0) {
                    shell.setFullScreen(!shell.isFullScreen());
                }
            } else if (event.key.repeat == 0 &&
                       keyCodeOf(event.key.keysym.sym) != EventKeyboard::KeyCode::Unknown) {
                // Repeats were filtered out above, so a held key reaches the listeners as one
                // press.
                dispatcher->handleKeyPressed(keyCodeOf(event.key.keysym.sym));
            }
            break;
        case SDL_KEYUP:
            // Also while typing: a key pressed before the edit box took the focus is let go.
            if (keyCodeOf(event.key.keysym.sym) != EventKeyboard::KeyCode::Unknown) {
                // Sent whatever has the focus, so listeners must accept a release whose press went
                // to an edit box.
                dispatcher->handleKeyReleased(keyCodeOf(event.key.keysym.sym));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int windowWidth = 0, windowHeight = 0;
            // toDesign() expects window units, so the fraction is scaled first: x = 0.5 in a
            // window 640 units wide becomes 320.
            SDL_GetWindowSize(shell.m_native->window, &windowWidth, &windowHeight);
            // Finger positions are fractions of the window.
            Vec2 point = shell.toDesign(event.tfinger.x * static_cast<float>(windowWidth),
                                        event.tfinger.y * static_cast<float>(windowHeight));
            // Down, motion and up derive the id from the same finger id, so the dispatcher sees
            // one touch throughout.
            std::vector<int> ids{touchIdForFinger(event.tfinger.fingerId)};
            if (event.type == SDL_FINGERDOWN) {
                dispatcher->handleTouchesBegan(ids, {point});
            } else if (event.type == SDL_FINGERMOTION) {
                dispatcher->handleTouchesMoved(ids, {point});
            } else {
                dispatcher->handleTouchesEnded(ids, {point});
            }
            break;
        }
        default:
            break;
    }
}

void WindowShell::setFullScreen(bool fullScreen) {
    if (m_native->window == nullptr) {
        return;
    }
    // The desktop's own resolution: no mode switch, the letterbox fits the design to it.
    if (SDL_SetWindowFullscreen(m_native->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logWarning("engine", "full screen cannot be %s (%s)", fullScreen ? "entered" : "left",
                   SDL_GetError());
        return;
    }
    // Changed only after SDL agreed, so isFullScreen() and the F11 toggle keep matching the window
    // when a switch fails.
    m_fullScreen = fullScreen;
    // Refits at once, so the next frame does not depend on a size event having arrived.
    updateViewport();
}

void WindowShell::run(unsigned maxFrames) {
    using Clock = std::chrono::steady_clock;
    Director* director = Director::getInstance();
    unsigned frames = 0;
    auto last = Clock::now();
    // A quit() made before run() is forgotten here; one made during the loop ends it.
    m_quit = false;
    // frames grows only when a frame was drawn, so passes spent hidden do not use up maxFrames.
    while (!m_quit && (maxFrames == 0 || frames < maxFrames)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            Native::handleEvent(*this, event);
        }
        // Leaves before the callback and without drawing another frame. A quit() from m_onPass is
        // noticed only after the current pass.
        if (m_quit) {
            break;
        }
        if (m_onPass) {
            m_onPass();
        }
        if (!director->isAnimationRunning()) {
            // Hidden: wait for the window to come back without spinning.
            SDL_WaitEventTimeout(nullptr, 100);
            // Moves the clock along while hidden, so the first frame afterwards does not count the
            // time away.
            last = Clock::now();
            continue;
        }
        auto now = Clock::now();
        // A long stall (a debugger, a dragged window) counts as one slow frame, not a jump.
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.25f);
        // Taken at the start of the frame, so the next dt covers drawing, swap and sleep together.
        last = now;
        m_renderer->beginFrame(m_clearColor);
        director->stepFrame(dt);
        m_renderer->endFrame();
        SDL_GL_SwapWindow(m_native->window);
        ++frames;
        // Counted from the frame's start, so work shortens the sleep: with an interval of 1/60 s
        // and 5 ms of work it sleeps about 11.7 ms. After 20 ms of work the moment has passed and
        // sleep_until returns at once; lost time is not made up later.
        auto next = now + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<float>(director->getAnimationInterval()));
        std::this_thread::sleep_until(next);
    }
}

void* WindowShell::getNativeWindow() const {
    // The shell still owns the window, so the pointer is valid only as long as the shell lives.
    return m_native->window;
}

Image WindowShell::readPixels() {
    // Needs a successful init(): the renderer is used without a null test.
    return m_renderer->readPixels();
}

}  // namespace engine
