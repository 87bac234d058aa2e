/*
 * Puts each window's picture on screen, through an SDL renderer or by scaling straight into the
 * window's own surface. CreateSurface settles the route from the program's request, the
 * environment and the graphics hardware; Show follows it and moves to the software renderer when
 * the window surface cannot be used. PresentFrame copies in a caller's frame and then calls Show,
 * while ShowSurface and SetWindowFullscreen redraw what is already held. Drawing, size queries and
 * coordinate mapping share Letterbox, so they agree on the picture's place. Pictures and drawing
 * state belong to each window; the requested route and vsync setting are program-wide.
 */
#include "platform/Presentation.h"
#include "platform/Diagnostics.h"
#include "platform/sdl/WindowSystem.h"
#include "platform/sdl/XErrorTrap.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

using namespace platform_detail;

namespace {

int g_vsync = -1; // -1: not decided yet
// Read when a surface is created; Automatic leaves the choice to the environment.
PresentRoute g_route = PresentRoute::Automatic;

// The environment is consulted once, on first use, and only if SetVsync has not decided already.
// Exactly "0" turns vsync off; an unset variable or any other text leaves it on.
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
    // The full width is tried first, and the height limits the picture only if that is too tall. A
    // 640x480 surface in 1920x1080 would need a height of 1440, so the height becomes 1080, the
    // width 1080 * 640 / 480 = 1440, and the result is {240, 0, 1440, 1080}. The products are
    // 64-bit so that large sizes cannot overflow an int.
    int height = static_cast<int>(static_cast<int64_t>(outputWidth) * surfaceHeight / surfaceWidth);
    if (height > outputHeight) {
        height = outputHeight;
        width = static_cast<int>(static_cast<int64_t>(outputHeight) * surfaceWidth / surfaceHeight);
    }
    return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The route asked for: by the program, else by VARNEK_PRESENT.
PresentRoute RequestedRoute()
{
    if (g_route != PresentRoute::Automatic)
        return g_route;
    const char* setting = std::getenv("VARNEK_PRESENT");
    if (setting == nullptr)
        return PresentRoute::Automatic;
    if (std::strcmp(setting, "renderer") == 0)
        return PresentRoute::Renderer;
    if (std::strcmp(setting, "software") == 0)
        return PresentRoute::SoftwareRenderer;
    if (std::strcmp(setting, "surface") == 0)
        return PresentRoute::WindowSurface;
    // An unknown word counts as no request.
    return PresentRoute::Automatic;
}

// Whether the machine has a graphics device OpenGL could drive; without one
// every OpenGL is drawn by the processor.
bool HasGraphicsDevice()
{
    if (access("/dev/nvidiactl", F_OK) == 0)
        return true;
    DIR* folder = opendir("/dev/dri");
    if (folder == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(folder)) {
        // Matches entries such as "card0" and "renderD128"; other names in the folder do not count
        // as a device.
        if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

// Whether a renderer draws with the processor: SDL's own software renderer,
// or OpenGL on a software rasteriser.
bool DrawsInSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr)
        return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0)
        return true;
    // The prefix also takes in SDL's OpenGL ES renderers. The question can only be put to OpenGL
    // after the renderer exists, because glGetString needs a current context. Wherever the answer
    // is unavailable the renderer is taken to be accelerated.
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr)
        return false;
    const unsigned int kGlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (name == nullptr)
        return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(name, software) != nullptr)
            return true;
    return false;
}

// Starts an SDL renderer for the window; false when there is none.
bool StartRenderer(WindowRecord& record, bool accelerated)
{
    Surface& surface = record.surface;
    Uint32 flags = accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (accelerated && VsyncWanted())
        flags |= SDL_RENDERER_PRESENTVSYNC;
    // An accelerated renderer starts OpenGL, which can fail with an X error
    // (no usable driver); then the window is shown without it. Changing the
    // window back for the software renderer touches OpenGL again.
    XErrorTrap trap(record.sdlWindow);
    surface.renderer = SDL_CreateRenderer(record.sdlWindow, -1, flags);
    // The trap decides, not the pointer alone: SDL may return a renderer although an X error
    // occurred, and that one is destroyed so that the caller sees a plain failure.
    if (trap.Failed()) {
        ReportPlatformError("Platform: no accelerated presentation: %s", trap.Error().c_str());
        if (surface.renderer != nullptr)
            SDL_DestroyRenderer(surface.renderer);
        surface.renderer = nullptr;
    }
    return surface.renderer != nullptr;
}

// The texture goes first because it belongs to the renderer. Clearing the pointers and sizes makes
// a second call do nothing and forces a new texture after a restart.
void StopRenderer(Surface& surface)
{
    if (surface.texture != nullptr)
        SDL_DestroyTexture(surface.texture);
    if (surface.renderer != nullptr)
        SDL_DestroyRenderer(surface.renderer);
    surface.texture = nullptr;
    surface.renderer = nullptr;
    surface.textureWidth = surface.textureHeight = 0;
}

// Falls back to SDL's software renderer; false when even that fails.
bool UseSoftwareRenderer(WindowRecord& record)
{
    StopRenderer(record.surface);
    // The route is changed before the attempt, so after a failure the window has no renderer and
    // Show draws nothing rather than trying the window surface again.
    record.surface.route = PresentRoute::SoftwareRenderer;
    if (StartRenderer(record, false))
        return true;
    ReportPlatformError("Platform: presentation renderer: %s", SDL_GetError());
    return false;
}

// What the window shows: the newer of the painted pixels and the frame.
struct Shown {
    // Borrowed from the surface's buffers, so valid only until they are resized or cleared. Rows
    // are packed, with no gap between them.
    const uint32_t* pixels;
    int width;
    int height;
};

Shown ShownPicture(const Surface& surface)
{
    // A frame buffer can outlive its use: once a surface-sized frame arrives, showFrame goes false
    // and the painted pixels are shown although the old frame is still stored.
    if (surface.showFrame && !surface.frame.empty())
        return Shown{surface.frame.data(), surface.frameWidth, surface.frameHeight};
    return Shown{surface.pixels.data(), surface.width, surface.height};
}

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The window surface has no vertical sync of its own: frames wait for the
// display's next refresh as they would with a renderer that waits.
void WaitForRefresh(WindowRecord& record)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(record.sdlWindow);
    // A display that reports no rate, or one under 24, is treated as 60 Hz.
    const int rate = (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24)
                         ? mode.refresh_rate
                         : 60;
    const double period = 1.0 / rate;
    double& next = record.surface.nextRefresh;
    double now = MonotonicSeconds();
    if (next > now + period)
        next = now; // the rate changed, or the clock jumped
    if (now < next) {
        // The deadline is absolute, so a sleep broken by a signal resumes toward the same moment
        // without drifting. A deadline of 12.25 becomes 12 seconds and 250000000 nanoseconds.
        const double whole = std::floor(next);
        timespec until{static_cast<time_t>(whole), static_cast<long>((next - whole) * 1e9)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        now = next;
    }
    // Deadlines advance by whole periods to keep an even beat, but a late frame starts a new one.
    // At 60 Hz with next at 10.000, a frame at 9.990 waits and next becomes about 10.017; a frame
    // at 10.050 does not wait and next becomes 10.050, so missed refreshes are not made up in a
    // burst.
    next = std::max(next + period, now);
}

// Scales the picture into the window's own surface; false when the window
// has no surface of 32-bit pixels in the picture's byte order.
bool ShowInWindowSurface(WindowRecord& record, bool wholeWindow)
{
    Surface& surface = record.surface;
    SDL_Surface* window = SDL_GetWindowSurface(record.sdlWindow);
    if (window == nullptr || window->format == nullptr || window->format->BytesPerPixel != 4 ||
        window->format->Rmask != 0x00FF0000u || window->format->Gmask != 0x0000FF00u ||
        window->format->Bmask != 0x000000FFu || window->w <= 0 || window->h <= 0)
        return false;
    // From here on every path must reach the unlock below, so no early return may be added between
    // them.
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0)
        return false;
    const Shown shown = ShownPicture(surface);
    const SDL_Rect target = Letterbox(surface.width, surface.height, window->w, window->h);
    // SDL gives the pitch in bytes; the pointer arithmetic below counts 32-bit pixels.
    const int pitch = window->pitch / 4;
    auto* pixels = static_cast<uint32_t*>(window->pixels);
    // The bars keep their content between frames, so they are painted only when SDL hands out
    // another buffer or the size changes. The stored pointer is compared, never read through.
    const bool bars = surface.barsDrawnFor != window->pixels || surface.barsWidth != window->w ||
                      surface.barsHeight != window->h;
    if (bars) {
        // Top, bottom, left and right. For a target of {240, 0, 1440, 1080} in 1920x1080 the first
        // two have no height, and the others cover columns 0 to 239 and 1680 to 1919.
        const SDL_Rect edges[4] = {{0, 0, window->w, target.y},
                                   {0, target.y + target.h, window->w, window->h - target.y - target.h},
                                   {0, target.y, target.x, target.h},
                                   {target.x + target.w, target.y, window->w - target.x - target.w, target.h}};
        for (const SDL_Rect& edge : edges)
            for (int y = edge.y; y < edge.y + edge.h; ++y)
                std::fill_n(pixels + static_cast<size_t>(y) * pitch + edge.x, std::max(edge.w, 0), 0xFF000000u);
        surface.barsDrawnFor = window->pixels;
        surface.barsWidth = window->w;
        surface.barsHeight = window->h;
    }
    surface.scaler.Scale(shown.pixels, shown.width, shown.height, shown.width,
                         pixels + static_cast<size_t>(target.y) * pitch + target.x, target.w, target.h, pitch);
    if (SDL_MUSTLOCK(window))
        SDL_UnlockSurface(window);
    // Fresh bars lie outside the target, so they need the whole window sent; otherwise the
    // picture's rectangle is enough.
    const int failed = (bars || wholeWindow) ? SDL_UpdateWindowSurface(record.sdlWindow)
                                             : SDL_UpdateWindowSurfaceRects(record.sdlWindow, &target, 1);
    // A failed update is reported but still counts as shown, since a false result would make Show
    // give up this route for good.
    if (failed != 0)
        ReportPlatformError("Platform: cannot show a frame: %s", SDL_GetError());
    return true;
}

void ShowThroughRenderer(WindowRecord& record)
{
    Surface& surface = record.surface;
    const Shown shown = ShownPicture(surface);
    // The texture is kept between frames and replaced only when the picture's size changes. On
    // failure the stored sizes go to zero and the next call tries again.
    if (surface.texture == nullptr || surface.textureWidth != shown.width || surface.textureHeight != shown.height) {
        if (surface.texture != nullptr)
            SDL_DestroyTexture(surface.texture);
        surface.texture = SDL_CreateTexture(surface.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            shown.width, shown.height);
        surface.textureWidth = surface.texture != nullptr ? shown.width : 0;
        surface.textureHeight = surface.texture != nullptr ? shown.height : 0;
        if (surface.texture == nullptr) {
            ReportPlatformError("Platform: presentation texture: %s", SDL_GetError());
            return;
        }
    }
    SDL_UpdateTexture(surface.texture, nullptr, shown.pixels, shown.width * 4);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(surface.renderer, &outputWidth, &outputHeight);
    // The surface's proportions apply even to a frame of another shape: a 1280x720 frame on a
    // 640x480 surface is squeezed into the 4:3 area.
    SDL_Rect target = Letterbox(surface.width, surface.height, outputWidth, outputHeight);
    SDL_SetRenderDrawColor(surface.renderer, 0, 0, 0, 255);
    SDL_RenderClear(surface.renderer);
    SDL_RenderCopy(surface.renderer, surface.texture, nullptr, &target);
    SDL_RenderPresent(surface.renderer);
}

void Show(WindowRecord& record, bool wholeWindow)
{
    Surface& surface = record.surface;
    // A hidden window is not drawn, but its picture stays stored for a later call.
    if (record.sdlWindow == nullptr || !record.visible)
        return;
    if (surface.route == PresentRoute::WindowSurface) {
        if (ShowInWindowSurface(record, wholeWindow))
            return;
        ReportPlatformError("Platform: the window's surface cannot show frames (%s); SDL's renderer shows them",
                            SDL_GetError());
        // On success control falls through, so the picture that the window surface refused is
        // still shown in this call.
        if (!UseSoftwareRenderer(record))
            return;
    }
    if (surface.renderer != nullptr)
        ShowThroughRenderer(record);
}

} // namespace

namespace platform_detail {

// Works in window coordinates, which can differ from the pixel sizes used for drawing on a scaled
// display. Without an SDL window the surface's own size is used.
SDL_Rect LetterboxInWindow(const WindowRecord& record)
{
    int windowWidth = record.surface.width;
    int windowHeight = record.surface.height;
    if (record.sdlWindow != nullptr)
        SDL_GetWindowSize(record.sdlWindow, &windowWidth, &windowHeight);
    return Letterbox(record.surface.width, record.surface.height, windowWidth, windowHeight);
}

// The pixels start as opaque black. A record without an SDL window gets its pixels but no route or
// renderer.
void CreateSurface(WindowRecord& record, int width, int height)
{
    Surface& surface = record.surface;
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    if (record.sdlWindow == nullptr)
        return;
    PresentRoute route = RequestedRoute();
    // Without a screen, or without a graphics device, OpenGL would be drawn
    // by the processor: the window's own surface costs least.
    if (route == PresentRoute::Automatic && (UsesDummyDriver() || !HasGraphicsDevice()))
        route = PresentRoute::WindowSurface;
    if (route == PresentRoute::WindowSurface) {
        // Keeps SDL from backing the window surface with a renderer of its own, which would bring
        // OpenGL back in.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        surface.route = route;
        return;
    }
    surface.route = route == PresentRoute::SoftwareRenderer ? route : PresentRoute::Renderer;
    // Under a dummy driver acceleration is not tried, so asking for the renderer there ends at the
    // software renderer below, as does a failed start.
    if (surface.route == PresentRoute::Renderer && !UsesDummyDriver() && StartRenderer(record, true)) {
        // Only an automatic choice is reversed here; a renderer asked for by name is kept even if
        // the processor does its drawing.
        if (route == PresentRoute::Automatic && DrawsInSoftware(surface.renderer)) {
            StopRenderer(surface);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            surface.route = PresentRoute::WindowSurface;
        }
        return;
    }
    UseSoftwareRenderer(record);
}

void DestroySurface(WindowRecord& record)
{
    Surface& surface = record.surface;
    StopRenderer(surface);
    surface.pixels.clear();
    surface.frame.clear();
    surface.showFrame = false;
    // A later window surface could be placed at the same address; forgetting it makes the bars get
    // painted again.
    surface.barsDrawnFor = nullptr;
}

void ShowSurface(WindowRecord& record)
{
    Show(record, true);
}

} // namespace platform_detail

bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchPixels)
{
    WindowRecord* record = FindRecord(window);
    // The pitch counts pixels, not bytes, and must cover a full row. The size limit keeps the
    // buffer arithmetic within bounds.
    if (record == nullptr || argb == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        pitchPixels < width)
        return false;
    Surface& surface = record->surface;
    // A frame of the surface's size replaces the painted pixels themselves; any other size goes to
    // a separate buffer and leaves them untouched.
    const bool ownSize = width == surface.width && height == surface.height;
    if (!ownSize) {
        surface.frame.resize(static_cast<size_t>(width) * height);
        surface.frameWidth = width;
        surface.frameHeight = height;
    }
    uint32_t* into = ownSize ? surface.pixels.data() : surface.frame.data();
    // Rows are copied one by one to drop the caller's padding: with width 640 and pitch 672, row 1
    // is read from pixel 672 and stored at pixel 640.
    for (int y = 0; y < height; ++y)
        std::memcpy(into + static_cast<size_t>(y) * width, argb + static_cast<size_t>(y) * pitchPixels,
                    static_cast<size_t>(width) * 4);
    surface.showFrame = !ownSize;
    // The wait comes just before showing, so the picture goes out at the start of a refresh
    // period. Other routes do not wait here; an accelerated renderer waits while presenting.
    if (surface.route == PresentRoute::WindowSurface && record->visible && VsyncWanted() && !UsesDummyDriver())
        WaitForRefresh(*record);
    Show(*record, false);
    return true;
}

// Gives the size in output pixels that the picture covers, without the bars and at least 1x1, so
// that callers can divide by it.
bool GetPresentationSize(HWND window, int* width, int* height)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || width == nullptr || height == nullptr)
        return false;
    const Surface& surface = record->surface;
    int outputWidth = surface.width;
    int outputHeight = surface.height;
    if (surface.renderer != nullptr)
        SDL_GetRendererOutputSize(surface.renderer, &outputWidth, &outputHeight);
    else if (record->sdlWindow != nullptr)
        SDL_GetWindowSizeInPixels(record->sdlWindow, &outputWidth, &outputHeight);
    const SDL_Rect target = Letterbox(surface.width, surface.height, outputWidth, outputHeight);
    *width = std::max(target.w, 1);
    *height = std::max(target.h, 1);
    return true;
}

bool MakeWindowOpenGl(HWND window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->sdlWindow == nullptr)
        return false;
    if ((SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_OPENGL) != 0)
        return true;
    // SDL turns a window into an OpenGL one only for a renderer of its own.
    Surface& surface = record->surface;
    // SDL allows one renderer per window, so the one below could not be created beside it.
    if (surface.renderer != nullptr)
        return false;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) != 0 || info.name == nullptr || std::strcmp(info.name, "opengl") != 0)
            continue;
        // Created only for its side effect: SDL rebuilds the window with the OpenGL flag, which
        // stays after the renderer is gone. The flag, not this call's result, decides the return
        // value.
        if (SDL_Renderer* renderer = SDL_CreateRenderer(record->sdlWindow, i, 0))
            SDL_DestroyRenderer(renderer);
        break;
    }
    // The rebuilt window may get a new surface, so its bars have to be painted again.
    surface.barsDrawnFor = nullptr;
    return (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_OPENGL) != 0;
}

// Affects surfaces created afterwards; existing windows keep their route. Passing Automatic hands
// the choice back to the environment.
void SetPresentRoute(PresentRoute route)
{
    g_route = route;
}

PresentRoute WindowPresentRoute(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr ? record->surface.route : PresentRoute::Automatic;
}

bool SetWindowFullscreen(HWND window, bool fullscreen)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->sdlWindow == nullptr)
        return false;
    if (SDL_SetWindowFullscreen(record->sdlWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    record->fullscreen = fullscreen;
    // The output size has changed, so the bars and the picture are redrawn at once instead of at
    // the next frame.
    Show(*record, true);
    return true;
}

bool IsWindowFullscreen(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr && record->fullscreen;
}

// A point on the bars still yields the nearest surface pixel, but the result is false. With the
// picture at {240, 0, 1440, 1080} and a 640x480 surface, x = 960 maps to 720 * 640 / 1440 = 320,
// while x = 100 lies left of the picture and is clamped to 0.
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
    // Takes the picture the window shows, so the returned size may be that of the last frame
    // instead of the surface's.
    const Shown shown = ShownPicture(record->surface);
    pixels.assign(shown.pixels, shown.pixels + static_cast<size_t>(shown.width) * shown.height);
    width = shown.width;
    height = shown.height;
    return true;
}

void SetVsync(bool on)
{
    g_vsync = on ? 1 : 0;
    // Existing renderers must be told of the change; windows on the window-surface route pick it
    // up at their next PresentFrame.
    for (WindowRecord* record : AllWindows()) {
        if (record->surface.renderer != nullptr && !UsesDummyDriver())
            SDL_RenderSetVSync(record->surface.renderer, on ? 1 : 0);
    }
}

bool IsVsyncEnabled()
{
    return VsyncWanted();
}
