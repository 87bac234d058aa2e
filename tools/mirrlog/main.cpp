// The diagnostic viewer "Mirrlog V2": a hidden window with that title that
// the programs' log channels find; every text it receives is printed to
// standard output as it arrives, warnings in yellow and errors in red when
// the output is a terminal. Ctrl+C or SIGTERM close the window and end it.
// On Linux the window is never shown, so it needs no display: SDL's dummy
// video driver serves unless SDL_VIDEODRIVER names another. On Windows it is
// a real window that shows the lines as well.
#include "platform/QuitSignals.h"
#include "platform/Win32Console.h"
#include "platform/Win32Env.h"
#include "platform/Win32Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kTitle = "Mirrlog V2";
const char* const kUsage = "usage: mirrlog [--help]\n"
                           "Shows the diagnostic lines of the programs of this user that run while\n"
                           "it does: warnings in yellow, errors in red on a terminal. Control bytes\n"
                           "in a line are shown as '?'. Ctrl+C or SIGTERM end it.\n";
bool g_colour = false;

// Length of the well-formed UTF-8 sequence of two to four bytes at text, 0
// when there is none.
size_t Utf8SequenceLength(const unsigned char* text, size_t size)
{
    unsigned char lead = text[0];
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || length > size)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] > 0x9F) || (lead == 0xF0 && text[1] < 0x90) ||
        (lead == 0xF4 && text[1] > 0x8F))
        return 0;
    return length;
}

// The text as it may reach a terminal: line feeds and tabs stay, every other
// control character becomes '?'. Those are C0, DEL and C1 (0x80 to 0x9F, of
// which 0x9B opens an escape sequence on some terminals), the last both as a
// single byte and in its UTF-8 form C2 80 to C2 9F. Other well-formed UTF-8
// sequences stay whole; other bytes from 0xA0 up stay as they are (Latin-1
// text).
std::string Printable(const char* bytes, size_t size)
{
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    std::string shown;
    for (size_t i = 0; i < size;) {
        unsigned char c = text[i];
        size_t sequence = c >= 0x80 ? Utf8SequenceLength(text + i, size - i) : 0;
        if (sequence > 0) {
            bool c1 = c == 0xC2 && text[i + 1] <= 0x9F;
            if (c1)
                shown += '?';
            else
                shown.append(bytes + i, sequence);
            i += sequence;
            continue;
        }
        bool control = (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F);
        shown += control ? '?' : static_cast<char>(c);
        ++i;
    }
    return shown;
}

void PrintText(const char* bytes, DWORD size)
{
    // Control characters from a sender must not drive the terminal, neither
    // this one nor one that shows the output later.
    const void* end = std::memchr(bytes, 0, size);
    size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - bytes) : size;
    std::string text = Printable(bytes, length);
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

#ifdef _WIN32
// The lines in the window: a read-only edit control filling it.
HWND g_lines = nullptr;
constexpr int kLinesLimit = 4 << 20; // characters kept; the oldest go first

void ShowText(const char* bytes, DWORD size)
{
    if (g_lines == nullptr)
        return;
    const void* end = std::memchr(bytes, 0, size);
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - bytes) : size;
    std::string text;
    for (char c : Printable(bytes, length)) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    int held = GetWindowTextLengthA(g_lines);
    if (held + static_cast<int>(text.size()) > kLinesLimit) {
        SendMessageA(g_lines, EM_SETSEL, 0, std::min<int>(held, static_cast<int>(text.size()) + kLinesLimit / 4));
        SendMessageA(g_lines, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        held = GetWindowTextLengthA(g_lines);
    }
    SendMessageA(g_lines, EM_SETSEL, held, held);
    SendMessageA(g_lines, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}
#endif

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data != nullptr && data->lpData != nullptr) {
            PrintText(static_cast<const char*>(data->lpData), data->cbData);
#ifdef _WIN32
            ShowText(static_cast<const char*>(data->lpData), data->cbData);
#endif
        }
        return TRUE;
    }
#ifdef _WIN32
    case WM_CREATE:
        g_lines = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                  0, 0, 0, 0, window, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (g_lines != nullptr) {
            SendMessageA(g_lines, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
            SendMessageA(g_lines, EM_SETLIMITTEXT, kLinesLimit + kLinesLimit / 2, 0);
        }
        return 0;
    case WM_SIZE:
        if (g_lines != nullptr)
            MoveWindow(g_lines, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
#endif
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "mirrlog: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    }
    HoldQuitSignals();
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
#ifdef _WIN32
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const int width = 720;
    const int height = 420;
#else
    const DWORD style = 0;
    const int width = 64;
    const int height = 64;
#endif
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, width,
                                  height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "mirrlog: cannot create the viewer window\n");
        return 1;
    }
    // A viewer nobody can reach would sit there deaf: another one took the
    // title in the meantime, or the folder of windows is not usable.
    if (!IsWindowReachable(window)) {
        DestroyWindow(window);
        if (FindWindowA(nullptr, kTitle) != nullptr)
            std::fprintf(stderr, "mirrlog: another viewer is already running\n");
        else
            std::fprintf(stderr, "mirrlog: other programs cannot reach this viewer: this user's folder of "
                                 "windows is not usable; ending\n");
        return 1;
    }
    ReleaseQuitSignals();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
