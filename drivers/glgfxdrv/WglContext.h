// The OpenGL renderer's context on Windows: a WGL context of OpenGL 3.3 core
// made through wglCreateContextAttribsARB on the game window's device
// context, the later GL functions found through wglGetProcAddress.
#pragma once

#include "drivers/glgfxdrv/GlContext.h"
#include "platform/Win32Types.h"

#include "platform/windows/SystemHeaders.h"

class WglContext : public GlContext {
public:
    WglContext() = default;
    ~WglContext() override;

    bool Create(HWND window) override;
    void Destroy() override;
    bool MakeCurrent() override;
    void DrawableSize(int* width, int* height) override;
    void SwapBuffers() override;
    void SetSwapInterval(int interval) override;

private:
    // Gives the window's device context an OpenGL pixel format, unless an
    // earlier context gave it one (a window takes a pixel format once).
    bool ChoosePixelFormatOnce();
    // A legacy context, current, to find the functions that make a core one.
    HGLRC MakeBootstrapContext();

    using SwapIntervalFunction = BOOL(WINAPI*)(int);

    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    HGLRC m_context = nullptr;
    SwapIntervalFunction m_swapInterval = nullptr;
};
