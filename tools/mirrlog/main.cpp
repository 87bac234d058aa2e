// The diagnostic viewer "Mirrlog V2": a hidden window with that title that
// the programs' log channels find; every text it receives is printed to
// standard output as it arrives, warnings in yellow and errors in red when
// the output is a terminal. Ctrl+C or SIGTERM close the window and end it.
// The window is never shown, so it needs no display: SDL's dummy video driver
// serves unless SDL_VIDEODRIVER names another.
#include "platform/Win32Console.h"
#include "platform/Win32Env.h"
#include "platform/Win32Window.h"

#include <cstdio>
#include <string>

namespace {

const char* const kTitle = "Mirrlog V2";
bool g_colour = false;

void PrintText(const char* bytes, DWORD size)
{
    std::string text;
    for (DWORD i = 0; i < size && bytes[i] != 0; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Control characters from a sender must not drive the terminal.
        if (g_colour && c < 32 && c != '\n' && c != '\t')
            c = '?';
        text += static_cast<char>(c);
    }
    const char* colour = nullptr;
    if (g_colour && text.rfind("[Warning]", 0) == 0)
        colour = "\x1b[33m";
    else if (g_colour && text.rfind("[Error]", 0) == 0)
        colour = "\x1b[31m";
    if (colour == nullptr) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        size_t body = text.find_last_not_of('\n') + 1;
        std::fputs(colour, stdout);
        std::fwrite(text.data(), 1, body, stdout);
        std::fputs("\x1b[0m", stdout);
        std::fwrite(text.data() + body, 1, text.size() - body, stdout);
    }
    std::fflush(stdout);
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data != nullptr && data->lpData != nullptr)
            PrintText(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main()
{
    char driver[64];
    if (GetEnvironmentVariableA("SDL_VIDEODRIVER", driver, sizeof driver) == 0)
        SetEnvironmentVariableA("SDL_VIDEODRIVER", "dummy");
    DWORD mode = 0;
    g_colour = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ViewerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MirrlogWindow";
    if (RegisterClassA(&windowClass) == 0) {
        std::fprintf(stderr, "mirrlog: cannot register the window class\n");
        return 1;
    }
    if (FindWindowA(nullptr, kTitle) != nullptr) {
        std::fprintf(stderr, "mirrlog: another viewer is already running\n");
        return 1;
    }
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, kTitle, 0, 0, 0, 64, 64, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "mirrlog: cannot create the viewer window\n");
        return 1;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
