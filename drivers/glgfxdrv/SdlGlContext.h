// The OpenGL renderer's context on SDL: SDL_GL_CreateContext on the game
// window's SDL window, functions through libepoxy.
#pragma once

#include "drivers/glgfxdrv/GlContext.h"

struct SDL_Window;

class SdlGlContext : public GlContext {
public:
    SdlGlContext() = default;
    ~SdlGlContext() override;

    bool Create(HWND window) override;
    void Destroy() override;
    bool MakeCurrent() override;
    void DrawableSize(int* width, int* height) override;
    void SwapBuffers() override;
    void SetSwapInterval(int interval) override;

private:
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
};
