/*
 * Shows program-drawn frames in windows and reads them back. PresentFrame copies the frame into
 * the window's entry in g_windows, then Show paints that copy. Letterbox decides where the picture
 * lies, and the size query and mouse mapping use the same rectangle, so clicks match what is seen.
 * Entries also carry the full-screen state and what is needed to undo it. ReadSurfacePixels
 * prefers the screen and falls back to the stored copy.
 */
#include "platform/Presentation.h"

#include "platform/Diagnostics.h"
#include "platform/Win32Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

// Each window that was handed a frame keeps a copy of it: the last frame is
// what ReadSurfacePixels reads. Frames go to the window's client area through
// StretchDIBits, centred and scaled to fit with black bars.

namespace {

// Pixels are packed rows of width entries, top row first. The saved style and rectangle have
// meaning only while fullscreen is true.
struct PresentedWindow {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    LONG_PTR savedStyle = 0;
    RECT savedRect{};
};

// Guards g_windows. Record and ForgetDestroyed do not take it themselves, so their callers must
// hold it.
std::mutex g_lock;
std::map<HWND, PresentedWindow> g_windows;
int g_vsync = -1; // -1: not decided yet

PresentedWindow& Record(HWND window)
{
    PresentedWindow& record = g_windows[window];
    // Width 0 marks a new entry, which starts as an opaque black picture of the client's size. The
    // minimum of 1 keeps later divisions and clamps valid for a window without area.
    if (record.width == 0) {
        RECT client{};
        GetClientRect(window, &client);
        record.width = std::max<LONG>(client.right - client.left, 1);
        record.height = std::max<LONG>(client.bottom - client.top, 1);
        record.pixels.assign(static_cast<size_t>(record.width) * record.height, 0xFF000000u);
    }
    return record;
}

// Forgets windows that were destroyed since, so that a new window given the
// same handle starts afresh.
void ForgetDestroyed()
{
    for (auto it = g_windows.begin(); it != g_windows.end();) {
        if (!IsWindow(it->first))
            it = g_windows.erase(it);
        else
            ++it;
    }
}

// Fits the full width first and falls back to the full height. A 640x480 surface in 1920x1080
// would need a height of 1440, so height becomes 1080, width 1440 and left 240, giving {240, 0,
// 1680, 1080}.
RECT Letterbox(int surfaceWidth, int surfaceHeight, int outputWidth, int outputHeight)
{
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return RECT{0, 0, outputWidth, outputHeight};
    // Integer arithmetic so that both directions of the mapping agree.
    int width = outputWidth;
    int height = static_cast<int>(static_cast<int64_t>(outputWidth) * surfaceHeight / surfaceWidth);
    if (height > outputHeight) {
        height = outputHeight;
        width = static_cast<int>(static_cast<int64_t>(outputHeight) * surfaceWidth / surfaceHeight);
    }
    const int left = (outputWidth - width) / 2;
    const int top = (outputHeight - height) / 2;
    return RECT{left, top, left + width, top + height};
}

RECT ClientLetterbox(HWND window, const PresentedWindow& record)
{
    RECT client{};
    GetClientRect(window, &client);
    return Letterbox(record.width, record.height, client.right - client.left, client.bottom - client.top);
}

void Show(HWND window, const PresentedWindow& record)
{
    // A hidden window paints nothing; its frame stays in the record for reading.
    if (!IsWindowVisible(window))
        return;
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const RECT target = Letterbox(record.width, record.height, client.right, client.bottom);
    // The bars around the picture.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bars[4] = {{0, 0, client.right, target.top},
                          {0, target.bottom, client.right, client.bottom},
                          {0, target.top, target.left, target.bottom},
                          {target.right, target.top, client.right, target.bottom}};
    // Bars without area are skipped: for 640x480 in 1920x1080 only the two side bars, 240 wide
    // each, are filled.
    for (const RECT& bar : bars) {
        if (bar.right > bar.left && bar.bottom > bar.top)
            FillRect(dc, &bar, black);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = record.width;
    info.bmiHeader.biHeight = -record.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // When shrinking, this mode drops surplus pixels; the default mode would combine them bitwise
    // and spoil the colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    if (StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                      record.width, record.height, record.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY) == 0)
        ReportPlatformError("Platform: cannot present a frame (error %lu)", static_cast<unsigned long>(GetLastError()));
    ReleaseDC(window, dc);
}

} // namespace

bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchPixels)
{
    // The pitch counts pixels, not bytes, and may exceed the width. The size limit keeps the copy
    // within 16384 * 16384 * 4 bytes, 1 GiB.
    if (!IsWindow(window) || argb == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        pitchPixels < width)
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    ForgetDestroyed();
    // Taken straight from the map, not through Record, as size and pixels are replaced at once. An
    // existing entry keeps its full-screen state.
    PresentedWindow& record = g_windows[window];
    record.width = width;
    record.height = height;
    record.pixels.resize(static_cast<size_t>(width) * height);
    // Row by row, to leave out the padding: with width 640 and pitch 704, 64 pixels are skipped
    // after each row.
    for (int y = 0; y < height; ++y)
        std::memcpy(&record.pixels[static_cast<size_t>(y) * width], argb + static_cast<size_t>(y) * pitchPixels,
                    static_cast<size_t>(width) * 4);
    Show(window, record);
    return true;
}

// Gives the size of the scaled picture without its bars, at least 1 by 1, not that of the client
// area.
bool GetPresentationSize(HWND window, int* width, int* height)
{
    if (!IsWindow(window) || width == nullptr || height == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    const RECT target = ClientLetterbox(window, Record(window));
    *width = std::max<LONG>(target.right - target.left, 1);
    *height = std::max<LONG>(target.bottom - target.top, 1);
    return true;
}

bool SetWindowFullscreen(HWND window, bool fullscreen)
{
    if (!IsWindow(window))
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    PresentedWindow& record = Record(window);
    // Without this return, a second request for full screen would save the borderless style and
    // monitor rectangle as the ones to restore.
    if (record.fullscreen == fullscreen)
        return true;
    if (fullscreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Asked before anything is changed, so a failure leaves window and record as they were.
        if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
            return false;
        record.savedStyle = GetWindowLongPtrA(window, GWL_STYLE);
        GetWindowRect(window, &record.savedRect);
        SetWindowLongPtrA(window, GWL_STYLE, (record.savedStyle & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        const RECT& area = monitor.rcMonitor;
        // A changed frame style takes effect only with SWP_FRAMECHANGED.
        SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongPtrA(window, GWL_STYLE, record.savedStyle);
        const RECT& area = record.savedRect;
        SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_NOZORDER);
    }
    record.fullscreen = fullscreen;
    // The client area has a new size, so the last frame is painted again to fit it.
    Show(window, record);
    return true;
}

bool IsWindowFullscreen(HWND window)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Uses find so that merely asking does not create an entry.
    auto it = g_windows.find(window);
    return it != g_windows.end() && IsWindow(window) && it->second.fullscreen;
}

// Maps a client position to a surface pixel. With 640x480 shown in 1920x1080, (960, 540) lies 720
// past the left bar and gives (320, 240). A point on a bar gets the nearest edge pixel and a false
// result, so a drag can go on outside the picture.
bool WindowToSurface(HWND window, int windowX, int windowY, int* surfaceX, int* surfaceY)
{
    if (!IsWindow(window) || surfaceX == nullptr || surfaceY == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    const PresentedWindow& record = Record(window);
    const RECT target = ClientLetterbox(window, record);
    const int64_t targetWidth = target.right - target.left;
    const int64_t targetHeight = target.bottom - target.top;
    if (targetWidth <= 0 || targetHeight <= 0) {
        *surfaceX = 0;
        *surfaceY = 0;
        return false;
    }
    const int64_t dx = windowX - target.left;
    const int64_t dy = windowY - target.top;
    const bool inside = dx >= 0 && dy >= 0 && dx < targetWidth && dy < targetHeight;
    const int64_t sx = dx >= 0 ? dx * record.width / targetWidth : -1;
    const int64_t sy = dy >= 0 ? dy * record.height / targetHeight : -1;
    *surfaceX = static_cast<int>(std::clamp<int64_t>(sx, 0, record.width - 1));
    *surfaceY = static_cast<int>(std::clamp<int64_t>(sy, 0, record.height - 1));
    return inside;
}

namespace {

// What the client area shows now, GDI painting included; false when the
// system keeps no pixels for the window (hidden, or nothing to read from).
bool CaptureClient(HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
    RECT client{};
    if (!IsWindowVisible(window) || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return false;
    HDC source = GetDC(window);
    if (source == nullptr)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The section lets the program read the bitmap through bits. At 32 bits a pixel its rows have
    // no padding, so the pixels can be copied in one run.
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC copy = bitmap != nullptr ? CreateCompatibleDC(source) : nullptr;
    bool ok = false;
    if (copy != nullptr) {
        HGDIOBJ old = SelectObject(copy, bitmap);
        ok = BitBlt(copy, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY) != FALSE;
        // GDI may queue its drawing; the copy must be finished before bits is read.
        GdiFlush();
        if (ok) {
            width = client.right;
            height = client.bottom;
            const auto* row = static_cast<const uint32_t*>(bits);
            pixels.assign(row, row + static_cast<size_t>(width) * height);
            // GDI does not maintain the top byte, so alpha is set to opaque, matching the black a
            // new record starts with.
            for (uint32_t& pixel : pixels)
                pixel |= 0xFF000000u;
        }
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(copy, old);
        DeleteDC(copy);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    ReleaseDC(window, source);
    return ok;
}

} // namespace

// A visible window whose client area is the size of the last frame is read
// from the screen, so that GDI painting shows too; otherwise the last frame.
bool ReadSurfacePixels(HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
    if (!IsWindow(window))
        return false;
    std::lock_guard<std::mutex> hold(g_lock);
    const PresentedWindow& record = Record(window);
    RECT client{};
    GetClientRect(window, &client);
    // At equal sizes the picture is unscaled and has no bars, so screen pixels are surface pixels.
    // A failed capture leaves the outputs untouched for the fallback.
    if (client.right == record.width && client.bottom == record.height &&
        CaptureClient(window, pixels, width, height))
        return true;
    pixels = record.pixels;
    width = record.width;
    height = record.height;
    return true;
}

// GDI presents without waiting for the display; the setting is kept for the
// renderers that can wait (OpenGL through WGL).
void SetVsync(bool on)
{
    g_vsync = on ? 1 : 0;
}

bool IsVsyncEnabled()
{
    // The environment is read once, and not at all if SetVsync came first. Only the exact value
    // "0" turns waiting off; an unset variable leaves it on.
    if (g_vsync < 0) {
        const char* setting = std::getenv("VARNEK_VSYNC");
        g_vsync = (setting != nullptr && std::strcmp(setting, "0") == 0) ? 0 : 1;
    }
    return g_vsync == 1;
}
