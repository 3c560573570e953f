/*
 * Brings up an off-screen EGL pbuffer with a GL ES 2 context, then lets the caller draw director
 * frames into it and save them as PNG. init() works through display, config, surface and context,
 * and creates the renderer only once the context is current. The later calls therefore take a null
 * renderer as the sign that init() has not succeeded. The destructor undoes whatever part of that
 * chain was reached.
 */
#include "engine/platform/HeadlessShell.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "engine/base/Log.h"
#include "engine/platform/GraphicsResources_internal.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

// Each handle starts at EGL's "none" value, so the destructor can tell how far init() got.
struct HeadlessShell::Native {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

HeadlessShell::HeadlessShell() : m_native(std::make_unique<Native>()) {}

HeadlessShell::~HeadlessShell() {
    // GL objects can only be deleted while their context is current, so this has to come before
    // the context is unbound and destroyed below.
    releaseGraphicsResources(m_renderer);
    if (m_native->display != EGL_NO_DISPLAY) {
        // EGL puts off destroying a context or surface that is still current, so both are unbound
        // first.
        eglMakeCurrent(m_native->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_native->context != EGL_NO_CONTEXT) {
            eglDestroyContext(m_native->display, m_native->context);
        }
        if (m_native->surface != EGL_NO_SURFACE) {
            eglDestroySurface(m_native->display, m_native->surface);
        }
        eglTerminate(m_native->display);
    }
}

bool HeadlessShell::init(int width, int height) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The entry point belongs to an EGL extension, so it is looked up at run time and may be null.
    if (getPlatformDisplay == nullptr) {
        logError("engine", "EGL has no platform displays (eglGetPlatformDisplayEXT)");
        return false;
    }
    m_native->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_native->display == EGL_NO_DISPLAY || !eglInitialize(m_native->display, &major, &minor)) {
        logError("engine", "the surfaceless EGL platform cannot be initialised (0x%x)", eglGetError());
        // Resetting the handle makes the destructor skip its EGL calls for a display that was
        // never initialised.
        m_native->display = EGL_NO_DISPLAY;
        return false;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, hence the separate test of count.
    if (!eglChooseConfig(m_native->display, configAttributes, &config, 1, &count) || count < 1) {
        logError("engine", "no RGBA8 pbuffer configuration for GL ES 2");
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_native->surface = eglCreatePbufferSurface(m_native->display, config, surfaceAttributes);
    // eglCreateContext makes a context for the API bound to this thread, so the binding comes
    // first.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_native->context = eglCreateContext(m_native->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_native->surface == EGL_NO_SURFACE || m_native->context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(m_native->display, m_native->surface, m_native->surface, m_native->context)) {
        logError("engine", "cannot create an off-screen GL ES 2 context (0x%x)", eglGetError());
        return false;
    }
    keepGraphicsDriverLoaded();
    m_width = width;
    m_height = height;
    m_renderer = std::make_unique<Renderer>();
    m_renderer->setDesignSize(Director::getInstance()->getWinSize());
    // No Letterbox here: the viewport starts at 0, 0 and covers the whole framebuffer.
    m_renderer->setViewport(0, 0, width, height, width, height);
    // The director gets a plain pointer; the shell goes on owning the renderer.
    Director::getInstance()->setRenderer(m_renderer.get());
    return true;
}

void HeadlessShell::stepFrame(float dt, const Color4F& clearColor) {
    if (!m_renderer) {
        return;
    }
    m_renderer->beginFrame(clearColor);
    Director::getInstance()->stepFrame(dt);
    m_renderer->endFrame();
}

bool HeadlessShell::saveScreenshot(const std::string& path) {
    if (!m_renderer) {
        return false;
    }
    return m_renderer->readPixels().saveToPngFile(path);
}

}  // namespace engine
