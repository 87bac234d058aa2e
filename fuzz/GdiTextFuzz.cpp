// GDI text on arbitrary bytes, rectangles and formats: console lines are typed
// by the player and drawn with DrawTextA when no renderer runs.
#include "platform/Presentation.h"
#include "platform/Win32Env.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Window.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK FuzzProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND FuzzWindow()
{
    // Set before the window is created, so that SDL's dummy video driver is chosen and no display
    // is needed.
    SetEnvironmentVariableA("SDL_VIDEODRIVER", "dummy");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = FuzzProc;
    windowClass.lpszClassName = "GdiTextFuzz";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "GdiTextFuzz", "", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first input and reused by every later one, so drawing accumulates on the same
    // surface.
    static HWND window = FuzzWindow();
    // The 14 header bytes are five 16-bit numbers, two format bytes, a length and a background
    // mode; the rest is text, possibly none.
    if (window == nullptr || size < 14)
        return 0;
    int16_t numbers[5];
    std::memcpy(numbers, data, sizeof numbers);
    // Low byte first: bytes 0x00 0x04 give 0x0400.
    UINT format = data[10] | (data[11] << 8);
    int textLength = static_cast<int8_t>(data[12]);
    std::string text(reinterpret_cast<const char*>(data + 14), size - 14);

    HDC dc = GetDC(window);
    SetBkMode(dc, (data[13] & 1) ? TRANSPARENT : OPAQUE);
    RECT rect{numbers[0], numbers[1], numbers[2], numbers[3]};
    RECT before = rect;
    // Every negative length becomes -1, which tells DrawTextA to stop at the terminating zero.
    int height = DrawTextA(dc, text.c_str(), textLength < 0 ? -1 : textLength, &rect, format);
    // Only DT_CALCRECT lets DrawTextA change the rectangle; without it, the four numbers must come
    // back untouched.
    if (height < 0 || (!(format & DT_CALCRECT) && std::memcmp(&rect, &before, sizeof rect) != 0))
        __builtin_trap();
    // The length is passed explicitly, so zero bytes inside the text count too; the rectangle's
    // left value doubles as y.
    TextOutA(dc, numbers[4], numbers[0], text.data(), static_cast<int>(text.size()));
    SIZE extent;
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent);
    ReleaseDC(window, dc);

    std::vector<uint32_t> pixels;
    int width = 0;
    int surfaceHeight = 0;
    // The surface must still hold 64 by 48 pixels, 3072 in all, whatever was drawn.
    if (!ReadSurfacePixels(window, pixels, width, surfaceHeight) || pixels.size() != 64u * 48u)
        __builtin_trap();
    return 0;
}
