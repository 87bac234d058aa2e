#include "platform/Presentation.h"
#include "platform/Diagnostics.h"
#include "platform/sdl/WindowSystem.h"
#include "platform/sdl/XErrorTrap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform_detail;

namespace {

int g_vsync = -1; // -1: not decided yet

bool VsyncWanted()
{
    if (g_vsync < 0) {
        const char* setting = std::getenv("VARNEK_VSYNC");
        g_vsync = (setting != nullptr && std::strcmp(setting, "0") == 0) ? 0 : 1;
    }
    return g_vsync == 1;
}

bool UsesDummyDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Where the surface lands in the window: centred, scaled to fit.
SDL_Rect Letterbox(int surfaceWidth, int surfaceHeight, int outputWidth, int outputHeight)
{
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return SDL_Rect{0, 0, outputWidth, outputHeight};
    // Integer arithmetic so that both directions of the mapping agree.
    int width = outputWidth;
    int height = static_cast<int>(static_cast<int64_t>(outputWidth) * surfaceHeight / surfaceWidth);
    if (height > outputHeight) {
        height = outputHeight;
        width = static_cast<int>(static_cast<int64_t>(outputHeight) * surfaceWidth / surfaceHeight);
    }
    return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

void MakeTexture(WindowRecord& record)
{
    Surface& surface = record.surface;
    if (surface.texture != nullptr) {
        SDL_DestroyTexture(surface.texture);
        surface.texture = nullptr;
    }
    if (surface.renderer == nullptr)
        return;
    surface.texture = SDL_CreateTexture(surface.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        surface.width, surface.height);
    if (surface.texture == nullptr)
        ReportPlatformError("Platform: presentation texture: %s", SDL_GetError());
}

} // namespace

namespace platform_detail {

SDL_Rect LetterboxInWindow(const WindowRecord& record)
{
    int windowWidth = record.surface.width;
    int windowHeight = record.surface.height;
    if (record.sdlWindow != nullptr)
        SDL_GetWindowSize(record.sdlWindow, &windowWidth, &windowHeight);
    return Letterbox(record.surface.width, record.surface.height, windowWidth, windowHeight);
}

void CreateSurface(WindowRecord& record, int width, int height)
{
    Surface& surface = record.surface;
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    if (record.sdlWindow == nullptr)
        return;
    Uint32 flags = UsesDummyDriver() ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (VsyncWanted() && !UsesDummyDriver())
        flags |= SDL_RENDERER_PRESENTVSYNC;
    // An accelerated renderer starts OpenGL, which can fail with an X error
    // (no usable driver); then the window is shown without it. Changing the
    // window back for the software renderer touches OpenGL again.
    XErrorTrap trap(record.sdlWindow);
    surface.renderer = SDL_CreateRenderer(record.sdlWindow, -1, flags);
    if (trap.Failed()) {
        ReportPlatformError("Platform: no accelerated presentation: %s", trap.Error().c_str());
        if (surface.renderer != nullptr)
            SDL_DestroyRenderer(surface.renderer);
        surface.renderer = nullptr;
    }
    if (surface.renderer == nullptr)
        surface.renderer = SDL_CreateRenderer(record.sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (surface.renderer == nullptr) {
        ReportPlatformError("Platform: presentation renderer: %s", SDL_GetError());
        return;
    }
    MakeTexture(record);
}

void DestroySurface(WindowRecord& record)
{
    Surface& surface = record.surface;
    if (surface.texture != nullptr)
        SDL_DestroyTexture(surface.texture);
    if (surface.renderer != nullptr)
        SDL_DestroyRenderer(surface.renderer);
    surface.texture = nullptr;
    surface.renderer = nullptr;
    surface.pixels.clear();
}

void ShowSurface(WindowRecord& record)
{
    Surface& surface = record.surface;
    if (surface.renderer == nullptr || surface.texture == nullptr || !record.visible)
        return;
    SDL_UpdateTexture(surface.texture, nullptr, surface.pixels.data(), surface.width * 4);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(surface.renderer, &outputWidth, &outputHeight);
    SDL_Rect target = Letterbox(surface.width, surface.height, outputWidth, outputHeight);
    SDL_SetRenderDrawColor(surface.renderer, 0, 0, 0, 255);
    SDL_RenderClear(surface.renderer);
    SDL_RenderCopy(surface.renderer, surface.texture, nullptr, &target);
    SDL_RenderPresent(surface.renderer);
}

} // namespace platform_detail

bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchPixels)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || argb == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        pitchPixels < width)
        return false;
    Surface& surface = record->surface;
    if (surface.width != width || surface.height != height) {
        surface.width = width;
        surface.height = height;
        surface.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
        MakeTexture(*record);
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(&surface.pixels[static_cast<size_t>(y) * width], argb + static_cast<size_t>(y) * pitchPixels,
                    static_cast<size_t>(width) * 4);
    ShowSurface(*record);
    return true;
}

bool SetWindowFullscreen(HWND window, bool fullscreen)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->sdlWindow == nullptr)
        return false;
    if (SDL_SetWindowFullscreen(record->sdlWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    record->fullscreen = fullscreen;
    ShowSurface(*record);
    return true;
}

bool IsWindowFullscreen(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr && record->fullscreen;
}

bool WindowToSurface(HWND window, int windowX, int windowY, int* surfaceX, int* surfaceY)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || surfaceX == nullptr || surfaceY == nullptr)
        return false;
    const Surface& surface = record->surface;
    SDL_Rect target = LetterboxInWindow(*record);
    if (target.w <= 0 || target.h <= 0 || surface.width <= 0 || surface.height <= 0) {
        *surfaceX = 0;
        *surfaceY = 0;
        return false;
    }
    int64_t dx = windowX - target.x;
    int64_t dy = windowY - target.y;
    bool inside = dx >= 0 && dy >= 0 && dx < target.w && dy < target.h;
    int64_t sx = dx >= 0 ? dx * surface.width / target.w : -1;
    int64_t sy = dy >= 0 ? dy * surface.height / target.h : -1;
    *surfaceX = static_cast<int>(std::clamp<int64_t>(sx, 0, surface.width - 1));
    *surfaceY = static_cast<int>(std::clamp<int64_t>(sy, 0, surface.height - 1));
    return inside;
}

bool ReadSurfacePixels(HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return false;
    pixels = record->surface.pixels;
    width = record->surface.width;
    height = record->surface.height;
    return true;
}

void SetVsync(bool on)
{
    g_vsync = on ? 1 : 0;
    for (WindowRecord* record : AllWindows()) {
        if (record->surface.renderer != nullptr && !UsesDummyDriver())
            SDL_RenderSetVSync(record->surface.renderer, on ? 1 : 0);
    }
}

bool IsVsyncEnabled()
{
    return VsyncWanted();
}
