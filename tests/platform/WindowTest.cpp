/*
 * Exercises window creation, message delivery, subclassing, the creation hook, icons, GDI text and
 * the presentation of frames through the Win32 calls an application would make. Most windows share
 * one registered class whose procedure records each message in a global list; a test clears that
 * list just before the part it wants to count. Drawing is judged by reading the pixels back.
 * Hooks, subclass counters and recorded messages are shared by the tests in this process, so each
 * test sets what it needs and destroys its windows.
 */
#include "framework/LogCapture.h"
#include "platform/Presentation.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Module.h"
#include "platform/Win32Window.h"
#include "platform/sdl/WindowHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Grows with each message to a window of the shared class and is emptied only by the tests, so
// counts are meaningful only after a clear.
std::vector<UINT> g_seen;
LPVOID g_createParam = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(message);
    // During WM_NCCREATE lParam points to the creation data, whose lpCreateParams is the last
    // argument of CreateWindowExA.
    if (message == WM_NCCREATE)
        g_createParam = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
    // A private message with an answer that depends on its input, so a test can tell from the
    // result whether this procedure ran and with which value.
    if (message == WM_USER + 9)
        return static_cast<LRESULT>(wParam * 2);
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDPROC g_previousProc = nullptr;
int g_subclassCalls = 0;

// Adds one to wParam before the recording procedure doubles it. That makes the order of the chain
// visible: 4 gives (4 + 1) * 2 = 10, while doubling first would give 9.
LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_subclassCalls;
    if (message == WM_USER + 9)
        return CallWindowProcA(g_previousProc, window, message, wParam + 1, lParam);
    return CallWindowProcA(g_previousProc, window, message, wParam, lParam);
}

// Registers the class on first use and returns its name, so a test can pass the call straight to
// CreateWindowExA and run alone or in any order. The flag is set from the result, so a failed
// registration is tried again on the next call.
const char* RegisterTestClass()
{
    static const char* name = "PlatformTestClass";
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = name;
        registered = RegisterClassA(&windowClass) != 0;
    }
    return name;
}

int Count(UINT message)
{
    int n = 0;
    for (UINT m : g_seen)
        n += m == message;
    return n;
}

// Dispatches until nothing is left. The loop ends although WM_PAINT repeats for an invalid window,
// because the recording procedure passes it on to DefWindowProcA, which validates the window.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST(Window, CreationSendsTheCreateMessagesInOrderAndShowingActivates)
{
    g_seen.clear();
    int marker = 0;
    HWND window = CreateWindowExA(0, RegisterTestClass(), "", WS_VISIBLE | WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), &marker);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_createParam, &marker);
    ASSERT_GE(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0], static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(g_seen[1], static_cast<UINT>(WM_CREATE));
    // Showing the window as part of its creation must activate it exactly once.
    EXPECT_EQ(Count(WM_ACTIVATE), 1);
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_TRUE(IsWindowVisible(window));

    // The client area is the full size asked for although the window has a caption; nothing is
    // taken off for a frame.
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(FindWindowA(RegisterTestClass(), nullptr), window);

    // A new visible window is invalid: WM_PAINT comes once the queue is empty
    // and stops once painted.
    g_seen.clear();
    Drain();
    EXPECT_EQ(Count(WM_PAINT), 1);
    MSG msg;
    // Looks without removing: neither a posted message nor another paint may be waiting.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));

    g_seen.clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Count(WM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // A live window would answer 2 here, so 0 shows that the procedure is no longer reached.
    EXPECT_EQ(SendMessageA(window, WM_USER + 9, 1, 0), 0);
}

TEST(Window, CloseThroughDefaultProcedureDestroysAndPostedMessagesGoWithTheWindow)
{
    // Created hidden, so no paint is due and the posted message is the only thing that could still
    // be in the queue at the end.
    HWND window = CreateWindowExA(0, RegisterTestClass(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_USER + 1, 0, 0);
    // Sent, not posted, so the window is already destroyed when the call returns, while the
    // earlier posted message is still undelivered.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "messages of a destroyed window are dropped";
}

TEST(Window, SubclassingChainsToThePreviousProcedure)
{
    HWND window = CreateWindowExA(0, RegisterTestClass(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // SetWindowLongA returns the procedure it replaces. It has to be stored before the next
    // message arrives, as SubclassProc passes each message on to it.
    g_previousProc =
        reinterpret_cast<WNDPROC>(SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(g_previousProc, &RecordingProc);
    EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&SubclassProc));
    g_subclassCalls = 0;
    EXPECT_EQ(SendMessageA(window, WM_USER + 9, 4, 0), 10);
    EXPECT_EQ(g_subclassCalls, 1);

    PostMessageA(window, WM_USER + 9, 1, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // DispatchMessageA returns what the procedure answered. The posted message takes the same
    // chain as a sent one: (1 + 1) * 2 = 4.
    EXPECT_EQ(DispatchMessageA(&msg), 4);
    DestroyWindow(window);
}

// The hook's answer: 0 lets the window be created, any other value refuses it.
LRESULT g_hookAnswer = 0;
HWND g_hookedWindow = nullptr;
UINT g_messagesBeforeHook = 0;

// For HCBT_CREATEWND, wParam is the handle of the new window and lParam points to its creation
// data. The length of the message list is noted at that moment, so the test can show that the
// window's procedure had not been called yet.
LRESULT HookDispatcher(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        g_hookedWindow = reinterpret_cast<HWND>(wParam);
        g_messagesBeforeHook = static_cast<UINT>(g_seen.size());
        EXPECT_STREQ(reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs->lpszName, "hooked");
    }
    return g_hookAnswer;
}

TEST(Window, CreationHookSeesTheWindowBeforeItsProcedureAndMayRefuseIt)
{
    SetCbtHookDispatcher(&HookDispatcher);
    g_seen.clear();
    g_hookAnswer = 0;
    HWND window =
        CreateWindowExA(0, RegisterTestClass(), "hooked", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_hookedWindow, window);
    EXPECT_EQ(g_messagesBeforeHook, 0u);
    DestroyWindow(window);

    g_hookAnswer = 1;
    // The hook runs again and overwrites g_hookedWindow, so the check after this call is about the
    // refused window and not the first one.
    EXPECT_EQ(CreateWindowExA(0, RegisterTestClass(), "hooked", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_FALSE(IsWindow(g_hookedWindow));
    // The dispatcher applies to all window creation, and its answer is still 1 here: left in place
    // it would refuse the windows of later tests.
    SetCbtHookDispatcher(nullptr);
}

// Loading screen as the application paints it: black fill, "loading..."
// centred in white with the default GUI font and a transparent background.
// Icon N of the program is the picture data/iconN.bmp beside the executable.
TEST(Window, ProgramIconsComeFromTheDataFolder)
{
    char path[4096];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    namespace fs = std::filesystem;
    const fs::path data = fs::path(std::string(path, length)).parent_path() / "data";
    // True only if the folder did not exist yet. The test removes it at the end only in that case,
    // so a data folder that was already there stays.
    const bool madeFolder = fs::create_directory(data);
    // A 2 x 2 picture, 32 bits a pixel with the alpha on top.
    std::vector<uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0,  0, 16, 0,
                                0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
    // Appends each pixel with its lowest byte first: 0xFFFF0000 goes out as 00 00 FF FF and
    // 0x800000FF as FF 00 00 80, so blue leads and alpha comes last.
    for (uint32_t pixel : {0x00000000u, 0xFFFF0000u, 0xFF00FF00u, 0x800000FFu})
        for (int i = 0; i < 4; ++i)
            bmp.push_back(static_cast<uint8_t>(pixel >> (8 * i)));
    // Takes a byte count so that the same picture can also be written cut short.
    auto write = [&](const char* name, size_t bytes) {
        std::ofstream(data / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bytes));
    };
    write("icon9001.bmp", bmp.size());
    write("icon9002.bmp", 20); // cut inside its header

    HINSTANCE program = GetModuleHandleA(nullptr);
    ScopedLogCapture log;
    HICON icon = LoadIconA(program, MAKEINTRESOURCEA(9001));
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(9001)), icon);    // loaded once, shared
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(9003)), nullptr); // no such file: no icon, nothing said
    // Checked before the damaged file is loaded, so the single line counted afterwards can only
    // come from that one. A missing file is normal and silent; an unreadable one is reported by
    // name.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(9002)), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("icon9002.bmp"), std::string::npos);

    // A window of a class with the icon shows it.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = program;
    windowClass.hIcon = icon;
    windowClass.lpszClassName = "PlatformIconClass";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "PlatformIconClass", "icon", 0, 0, 0, 64, 64, nullptr, nullptr, program, nullptr);
    EXPECT_NE(window, nullptr);
    DestroyWindow(window);
    // A class can only be unregistered once its windows are gone, so the window is destroyed
    // first.
    UnregisterClassA("PlatformIconClass", program);

    fs::remove(data / "icon9001.bmp");
    fs::remove(data / "icon9002.bmp");
    if (madeFolder)
        fs::remove(data);
}

TEST(Gdi, LoadingScreenIsWhiteTextCentredOnBlack)
{
    HWND window = CreateWindowExA(0, RegisterTestClass(), "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1)), nullptr);

    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    RECT client;
    GetClientRect(window, &client);
    ASSERT_EQ(FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Colour and background mode belong to the device context and have to be set before the text
    // is drawn.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    EXPECT_GT(DrawTextA(dc, "loading...", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    ReleaseDC(window, dc);

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadSurfacePixels(window, pixels, width, height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // The box of lit pixels starts inside out, so the first one found sets all four sides. If
    // nothing was drawn, right stays at -1 and the comparison with left fails.
    int left = width, right = -1, top = height, bottom = -1;
    unsigned brightest = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // Pixels are 0xAARRGGBB. As the three colours are asserted equal, red alone serves as
            // the brightness below.
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ASSERT_EQ(p >> 24, 0xFFu);
            ASSERT_TRUE(r == g && g == b) << "text is grey-scale white on black at " << x << "," << y;
            if (r == 0)
                continue;
            brightest = std::max(brightest, r);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Smoothed edges may be grey, but some pixel must reach the full text colour.
    EXPECT_EQ(brightest, 255u);
    ASSERT_GE(right, left);
    EXPECT_GT(right - left, 30) << "ten characters wide";
    EXPECT_LT(bottom - top, 16) << "one line";
    // Measures the drawn pixels and not the line's box. Ascenders and descenders shift their
    // middle up or down, so the vertical tolerance is wider than the horizontal one.
    EXPECT_NEAR((left + right) / 2.0, 320.0, 2.0);
    EXPECT_NEAR((top + bottom) / 2.0, 240.0, 4.0);
    DestroyWindow(window);
}

TEST(Gdi, TextMeasuresAndClipsToItsRectangle)
{
    HWND window = CreateWindowExA(0, RegisterTestClass(), "", 0, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(window);
    SIZE one{}, two{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "WW", 2, &two));
    // Text width must be a plain sum of character widths, with nothing added between the two.
    EXPECT_EQ(two.cx, 2 * one.cx);
    RECT measure{0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it fills in the rectangle and returns the height. The line break
    // makes that two lines although no width was given.
    EXPECT_EQ(DrawTextA(dc, "ab\ncd", -1, &measure, DT_CALCRECT), 2 * one.cy);
    EXPECT_EQ(measure.bottom, 2 * one.cy);

    // Opaque text in a 10-pixel box leaves everything outside it untouched.
    RECT box{5, 5, 15, 15};
    SetBkColor(dc, RGB(0, 0, 255));
    DrawTextA(dc, "WWWW", -1, &box, DT_LEFT | DT_TOP);
    ReleaseDC(window, dc);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ReadSurfacePixels(window, pixels, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The right and bottom edges are exclusive, so the box covers pixels 5 to 14 in both
            // directions.
            bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            if (!inside) {
                // A pixel nothing was painted on reads as opaque black.
                ASSERT_EQ(pixels[static_cast<size_t>(y) * width + x], 0xFF000000u) << x << "," << y;
            }
        }
    }
    // Blue is the lowest byte of a surface pixel, while in a COLORREF that place belongs to red,
    // so this also checks the conversion.
    EXPECT_EQ(pixels[static_cast<size_t>(5) * width + 5] & 0xFF, 0xFFu) << "opaque background is blue";
    DestroyWindow(window);
}

TEST(Presentation, FramesArriveAndPointerPositionsMapThroughTheLetterbox)
{
    HWND window =
        CreateWindowExA(0, RegisterTestClass(), "", WS_THICKFRAME, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Rows are 700 pixels apart but only 640 are shown. The marked last pixel is at 479 * 700 +
    // 639 = 335939 in the frame and at 479 * 640 + 639 = 307199 when read back, so ignoring the
    // pitch would misplace it.
    std::vector<uint32_t> frame(static_cast<size_t>(700) * 480, 0xFF102030u);
    frame[0] = 0xFFFFFFFFu;
    frame[static_cast<size_t>(479) * 700 + 639] = 0xFF00FF00u;
    ASSERT_TRUE(PresentFrame(window, frame.data(), 640, 480, 700));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadSurfacePixels(window, pixels, width, height));
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[static_cast<size_t>(479) * 640 + 639], 0xFF00FF00u);
    EXPECT_FALSE(PresentFrame(window, frame.data(), 640, 480, 100)) << "pitch shorter than a row";

    // 1280 x 720: the picture is 960 x 720 with 160-pixel bars left and right.
    SetWindowPos(window, nullptr, 0, 0, 1280, 720, SWP_NOMOVE | SWP_NOZORDER);
    struct Case {
        int wx, wy, sx, sy;
        bool inside;
    };
    // The scale is the smaller of 1280 / 640 and 720 / 480, that is 1.5. So 640,360 maps to (640 -
    // 160) / 1.5 = 320 and 360 / 1.5 = 240, and 1119 to 639.3, cut to 639. A point in a bar
    // returns false but still gives the nearest surface position: 100 becomes 0 and 1200 becomes
    // 639.
    const Case cases[] = {
        {160, 0, 0, 0, true},      {640, 360, 320, 240, true}, {1119, 719, 639, 479, true},
        {100, 300, 0, 200, false}, {1200, 10, 639, 6, false},
    };
    for (const Case& c : cases) {
        // Starts at -1, which no case expects, so a call that leaves its outputs alone is noticed.
        int sx = -1, sy = -1;
        EXPECT_EQ(WindowToSurface(window, c.wx, c.wy, &sx, &sy), c.inside) << c.wx << "," << c.wy;
        EXPECT_EQ(sx, c.sx) << c.wx << "," << c.wy;
        EXPECT_EQ(sy, c.sy) << c.wx << "," << c.wy;
    }
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640) << "the client area stays the surface";
    DestroyWindow(window);
}

// A frame drawn at the letterbox's size is shown as it is, while the
// surface keeps its size for painting, the client area and the pointer;
// GDI painting afterwards is what shows.
TEST(Presentation, FramesAtTheScreensSizeLeaveTheSurfaceAlone)
{
    HWND window =
        CreateWindowExA(0, RegisterTestClass(), "", WS_THICKFRAME, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowPresentRoute(window), PresentRoute::WindowSurface) << "no screen: the window's own surface";
    ShowWindow(window, SW_SHOW);
    SetWindowPos(window, nullptr, 0, 0, 1280, 720, SWP_NOMOVE | SWP_NOZORDER);
    int width = 0, height = 0;
    // The 640 x 480 surface fits the 1280 x 720 window at a scale of 1.5, which gives 960 x 720.
    ASSERT_TRUE(GetPresentationSize(window, &width, &height));
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);
    EXPECT_FALSE(GetPresentationSize(nullptr, &width, &height));

    std::vector<uint32_t> frame(static_cast<size_t>(960) * 720, 0xFF405060u);
    frame.back() = 0xFFFFFFFFu;
    ASSERT_TRUE(PresentFrame(window, frame.data(), 960, 720, 960));
    std::vector<uint32_t> pixels;
    // The read follows what is on show, so width and height come back as the frame's size and not
    // the surface's.
    ASSERT_TRUE(ReadSurfacePixels(window, pixels, width, height));
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(pixels.back(), 0xFFFFFFFFu);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    int sx = -1, sy = -1;
    // The pointer still maps to the 640 x 480 surface: (1119 - 160) / 1.5 is cut to 639, although
    // the shown frame is 960 wide.
    EXPECT_TRUE(WindowToSurface(window, 1119, 719, &sx, &sy));
    EXPECT_EQ(sx, 639);
    EXPECT_EQ(sy, 479);

    HDC dc = GetDC(window);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window, dc);
    // Painting through the device context goes to the surface and takes over from the larger
    // frame, so the size read back drops to 640 x 480 again.
    ASSERT_TRUE(ReadSurfacePixels(window, pixels, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    DestroyWindow(window);
}

} // namespace
