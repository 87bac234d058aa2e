/*
 * Makes a 3.3 core context on the SDL window behind the given HWND and keeps both until Destroy.
 * Create works through checks in order: a window, a real video driver, an OpenGL-capable window,
 * the context, its version. A failure at any of them logs a line, leaves the object empty and
 * returns false. X errors raised on the way are caught by a trap that lives until Create returns.
 * The other methods build on the window and context that a successful Create stored.
 */
#include "drivers/glgfxdrv/SdlGlContext.h"

#include "drivers/glgfxdrv/GlFunctions.h"
#include "framework/Log.h"
#include "platform/Presentation.h"
#include "platform/sdl/XErrorTrap.h"

#include <SDL.h>

#include <cstring>

namespace {

// A null name means SDL has no video driver running, which counts as no OpenGL too.
bool UsesDummyDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

} // namespace

std::unique_ptr<GlContext> CreateGlContext()
{
    return std::make_unique<SdlGlContext>();
}

SdlGlContext::~SdlGlContext()
{
    Destroy();
}

bool SdlGlContext::Create(HWND window)
{
    Destroy();
    SDL_Window* sdlWindow = window ? GetSdlWindow(window) : nullptr;
    if (sdlWindow == nullptr) {
        LogError("GlDriver::Init has no window to draw in");
        return false;
    }
    if (UsesDummyDriver()) {
        LogError("GlDriver::Init: the video driver %s offers no OpenGL",
                 SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "(none)");
        return false;
    }
    // A system whose OpenGL cannot serve the display answers with an X
    // error, which must not end the program: the renderer fails to start.
    XErrorTrap trap(sdlWindow);
    if (!MakeWindowOpenGl(window)) {
        LogError("GlDriver::Init: no OpenGL for the window: %s", SDL_GetError());
        return false;
    }
    // The presentation's own renderer may keep a context of its kind; this
    // one asks for 3.3 core and leaves the attributes as it found them.
    int major = 0, minor = 0, profile = 0;
    // These attributes are global to SDL and apply to the next context made, whoever makes it, so
    // they are put back right after the call, whether it succeeded or not.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    m_context = SDL_GL_CreateContext(sdlWindow);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    // Tested before the null check because an X error can come along with a non-null context. That
    // context is deleted here directly, as m_window is not set yet.
    if (trap.Failed()) {
        LogError("GlDriver: the display refuses an OpenGL context: %s", trap.Error().c_str());
        if (m_context != nullptr) {
            SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
            m_context = nullptr;
        }
        return false;
    }
    if (m_context == nullptr) {
        LogError("GlDriver: no OpenGL 3.3 context for the window: %s", SDL_GetError());
        return false;
    }
    // From here on failures go through Destroy, which needs the window beside the context. The
    // exits above leave both members null.
    m_window = sdlWindow;
    if (SDL_GL_MakeCurrent(sdlWindow, m_context) != 0) {
        LogError("GlDriver: the OpenGL context cannot be made current: %s", SDL_GetError());
        Destroy();
        return false;
    }
    // epoxy_gl_version gives ten times the major version plus the minor, so 3.3 is 33 and 2.1 is
    // 21. It asks the current context, so it has to follow SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33) {
        LogError("GlDriver: OpenGL %d.%d is below the 3.3 this renderer needs", epoxy_gl_version() / 10,
                 epoxy_gl_version() % 10);
        Destroy();
        return false;
    }
    // X reports errors asynchronously, so one caused by the calls since the first check may show
    // only now.
    if (trap.Failed()) {
        LogError("GlDriver: the display refuses OpenGL: %s", trap.Error().c_str());
        Destroy();
        return false;
    }
    return true;
}

void SdlGlContext::Destroy()
{
    if (m_context != nullptr) {
        // The context is released from the thread before it is deleted.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    m_window = nullptr;
}

bool SdlGlContext::MakeCurrent()
{
    if (m_context == nullptr)
        return false;
    if (SDL_GL_GetCurrentContext() == m_context)
        return true;
    return SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0;
}

void SdlGlContext::DrawableSize(int* width, int* height)
{
    // Without a window the caller's values stay as they were. The size is in pixels, which on a
    // high-density display can exceed the window's size.
    if (m_window != nullptr)
        SDL_GL_GetDrawableSize(m_window, width, height);
}

void SdlGlContext::SwapBuffers()
{
    if (m_window != nullptr)
        SDL_GL_SwapWindow(m_window);
}

void SdlGlContext::SetSwapInterval(int interval)
{
    // SDL applies the interval to whichever context is current, so this one must be current at the
    // call.
    SDL_GL_SetSwapInterval(interval);
}
