/*
 * Makes a 3.3 core context on a window's device context in two stages, since WGL hands out the
 * function that makes core contexts only while some context is current. A short-lived legacy
 * context supplies that function and is deleted before the core one takes its place. With the core
 * context current, its version is checked and the later GL functions are loaded. Each failure in
 * Create logs a line and ends in Destroy, which copes with a half-built object.
 */
#include "drivers/glgfxdrv/WglContext.h"

#include "drivers/glgfxdrv/GlFunctions.h"
#include "framework/Log.h"
#include "platform/Win32Types.h"

#include <GL/wglext.h>

std::unique_ptr<GlContext> CreateGlContext()
{
    return std::make_unique<WglContext>();
}

WglContext::~WglContext()
{
    Destroy();
}

bool WglContext::ChoosePixelFormatOnce()
{
    // Zero means no pixel format is set yet. A second context on the same window finds the first
    // one's format and keeps it.
    if (GetPixelFormat(m_dc) != 0)
        return true;
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    wanted.cDepthBits = 24;
    wanted.cStencilBits = 8;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(m_dc, &wanted);
    if (format == 0 || !SetPixelFormat(m_dc, format, &wanted)) {
        LogError("GlDriver: the window offers no OpenGL pixel format (error %lu)", GetLastError());
        return false;
    }
    return true;
}

HGLRC WglContext::MakeBootstrapContext()
{
    // On success the caller owns the context and must unbind and delete it. On failure nothing is
    // left behind.
    HGLRC bootstrap = wglCreateContext(m_dc);
    if (bootstrap == nullptr)
        return nullptr;
    if (!wglMakeCurrent(m_dc, bootstrap)) {
        wglDeleteContext(bootstrap);
        return nullptr;
    }
    return bootstrap;
}

bool WglContext::Create(HWND window)
{
    Destroy();
    if (window == nullptr || !IsWindow(window)) {
        LogError("GlDriver::Init has no window to draw in");
        return false;
    }
    m_window = window;
    m_dc = GetDC(window);
    if (m_dc == nullptr) {
        LogError("GlDriver::Init cannot draw in the window (error %lu)", GetLastError());
        Destroy();
        return false;
    }
    if (!ChoosePixelFormatOnce()) {
        Destroy();
        return false;
    }
    HGLRC bootstrap = MakeBootstrapContext();
    if (bootstrap == nullptr) {
        LogError("GlDriver: the system offers no OpenGL for the window (error %lu)", GetLastError());
        Destroy();
        return false;
    }
    auto createContext = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    // The attribute list is pairs of name and value closed by a single 0. When the function is
    // missing, m_context stays null and the check below reports it.
    if (createContext != nullptr) {
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_MINOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  0};
        m_context = createContext(m_dc, nullptr, attributes);
    }
    // The bootstrap context goes in either case, before the result is examined, so no exit below
    // has to think of it.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(bootstrap);
    if (m_context == nullptr) {
        LogError("GlDriver: no OpenGL 3.3 context for the window%s",
                 createContext ? "" : ": the driver cannot make core contexts");
        Destroy();
        return false;
    }
    if (!wglMakeCurrent(m_dc, m_context)) {
        LogError("GlDriver: the OpenGL context cannot be made current (error %lu)", GetLastError());
        Destroy();
        return false;
    }
    // glGetIntegerv is among the OpenGL 1.1 exports of opengl32, so it works before
    // LoadGlFunctions has run. Version 3.2 gives 32 and is refused, 4.6 gives 46 and passes.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
        LogError("GlDriver: OpenGL %d.%d is below the 3.3 this renderer needs", major, minor);
        Destroy();
        return false;
    }
    if (!LoadGlFunctions()) {
        Destroy();
        return false;
    }
    // This is an extension and may be absent. The pointer is then null, and SetSwapInterval does
    // nothing, without failing Create.
    m_swapInterval = reinterpret_cast<SwapIntervalFunction>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
    return true;
}

void WglContext::Destroy()
{
    // Each handle is tested by itself, so Create can call this at any stage and a repeated call
    // does nothing. The context goes before the device context it was made on, and m_window is
    // cleared last because ReleaseDC needs it.
    if (m_context != nullptr) {
        // Another context that happens to be current is left alone.
        if (wglGetCurrentContext() == m_context)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_dc != nullptr)
        ReleaseDC(m_window, m_dc);
    m_dc = nullptr;
    m_window = nullptr;
    m_swapInterval = nullptr;
}

bool WglContext::MakeCurrent()
{
    if (m_context == nullptr)
        return false;
    if (wglGetCurrentContext() == m_context)
        return true;
    return wglMakeCurrent(m_dc, m_context) != FALSE;
}

void WglContext::DrawableSize(int* width, int* height)
{
    // If there is no window or the query fails, the caller's values stay untouched.
    RECT client{};
    if (m_window != nullptr && GetClientRect(m_window, &client)) {
        *width = client.right - client.left;
        *height = client.bottom - client.top;
    }
}

void WglContext::SwapBuffers()
{
    // The leading :: picks the Win32 function; a bare name would find this method instead.
    if (m_dc != nullptr)
        ::SwapBuffers(m_dc);
}

void WglContext::SetSwapInterval(int interval)
{
    // The extension acts on the current context, so this one is made current first.
    if (m_swapInterval != nullptr && MakeCurrent())
        m_swapInterval(interval);
}
