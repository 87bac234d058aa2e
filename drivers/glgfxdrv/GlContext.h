// The OpenGL renderer's context on the game's window: made, made current,
// sized and swapped the way the window's system does it. Each system has
// one implementation: SdlGlContext (SDL's context, functions through
// libepoxy) on Linux, WglContext (WGL, functions through wglGetProcAddress)
// on Windows.
#pragma once

#include "platform/Win32Types.h"

#include <memory>

class GlContext {
public:
    virtual ~GlContext() = default;
    // Makes an OpenGL 3.3 core context for window and makes it current;
    // false, with a diagnostic line, when the system offers none (no window,
    // a video driver without OpenGL, an older OpenGL).
    virtual bool Create(HWND window) = 0;
    // Deletes the context; the window stays as it is.
    virtual void Destroy() = 0;
    virtual bool MakeCurrent() = 0;
    // The window's drawable size in pixels.
    virtual void DrawableSize(int* width, int* height) = 0;
    virtual void SwapBuffers() = 0;
    // 1 waits for the display's refresh, 0 does not.
    virtual void SetSwapInterval(int interval) = 0;
};

// The system's context, not yet made.
std::unique_ptr<GlContext> CreateGlContext();
