// Platform layer costs per frame: handing a frame to the window, GDI text,
// a message through the queue. Run with SDL_VIDEODRIVER=dummy for figures
// without a display.
#include "platform/Presentation.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Window.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Measures frame presentation, GDI text and a message round trip on one window that the benchmarks
// share. BenchWindow creates it on first use with this procedure, which leaves every message to
// the default handling. Device contexts are taken and released within each benchmark, and the
// message benchmark drains the queue before it starts timing.
LRESULT CALLBACK BenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND BenchWindow()
{
    static HWND window = nullptr;
    // The class must be registered before CreateWindowExA can find it by name, and both happen
    // once for the whole program.
    if (window == nullptr) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = BenchProc;
        windowClass.lpszClassName = "PlatformBench";
        RegisterClassA(&windowClass);
        window =
            CreateWindowExA(0, "PlatformBench", "", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }
    return window;
}

void PresentFrame640x480(benchmark::State& state)
{
    HWND window = BenchWindow();
    std::vector<uint32_t> frame(640 * 480, 0xFF336699u);
    for (auto _ : state) {
        // Changes one pixel so that no two successive frames are identical.
        frame[0]++;
        benchmark::DoNotOptimize(PresentFrame(window, frame.data(), 640, 480, 640));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PresentFrame640x480);

void LoadingScreen(benchmark::State& state)
{
    HWND window = BenchWindow();
    for (auto _ : state) {
        // Getting and releasing the context belongs to the measured cost here, while
        // ConsoleText49Lines holds one context throughout and times the text alone.
        HDC dc = GetDC(window);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        // The -1 has the length taken from the terminating null. DT_VCENTER takes effect only
        // together with DT_SINGLELINE.
        DrawTextA(dc, "loading...", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ReleaseDC(window, dc);
    }
}
BENCHMARK(LoadingScreen);

void ConsoleText49Lines(benchmark::State& state)
{
    HWND window = BenchWindow();
    HDC dc = GetDC(window);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    for (auto _ : state) {
        for (int line = 0; line < 49; ++line) {
            RECT row{4, 450 - line * 14, 640, 464 - line * 14};
            DrawTextA(dc, "SwitchRenderer gfxdrv.dll -- a console line of usual length", -1, &row,
                      DT_LEFT | DT_SINGLELINE);
        }
    }
    ReleaseDC(window, dc);
}
BENCHMARK(ConsoleText49Lines);

void PostAndPeekMessage(benchmark::State& state)
{
    HWND window = BenchWindow();
    MSG msg;
    // Clears what creating the window and earlier benchmarks left behind, so that the timed peeks
    // meet the posted message and not older ones.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    for (auto _ : state) {
        // One message goes in and one comes out per pass, so the queue doesn't grow with the
        // number of passes.
        PostMessageA(window, WM_USER, 1, 2);
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessageA(&msg));
    }
}
BENCHMARK(PostAndPeekMessage);

} // namespace

BENCHMARK_MAIN();
