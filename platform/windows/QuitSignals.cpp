#include "platform/QuitSignals.h"

#include "platform/Win32Types.h"

#include <atomic>

// Ctrl+C, Ctrl+Break and closing the console ask the program to end: the
// handler, which the system runs on a thread of its own, posts WM_CLOSE to the
// main window (the first visible top-level window of the thread that held the
// signals), the same orderly way as the window's close button. While held, a
// request waits until the release.

namespace {

std::atomic<DWORD> g_mainThread{0};
std::atomic<bool> g_held{false};
std::atomic<bool> g_pending{false};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found)
{
    if (GetParent(window) != nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

bool CloseMainWindow()
{
    HWND window = nullptr;
    const DWORD thread = g_mainThread.load();
    if (thread != 0)
        EnumThreadWindows(thread, FindMainWindow, reinterpret_cast<LPARAM>(&window));
    return window != nullptr && PostMessageA(window, WM_CLOSE, 0, 0);
}

BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (g_held.load()) {
            g_pending.store(true);
            return TRUE;
        }
        // No window yet: the system's default, ending the process.
        return CloseMainWindow() ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void HoldQuitSignals()
{
    g_mainThread.store(GetCurrentThreadId());
    g_held.store(true);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void ReleaseQuitSignals()
{
    g_held.store(false);
    if (g_pending.exchange(false))
        CloseMainWindow();
}
