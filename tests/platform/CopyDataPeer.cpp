// Test peer: a hidden window titled argv[1] that prints every WM_COPYDATA as
// "dwData wParam cbData hex-bytes" on one line (the first 16
// bytes, then "...") and answers 1000 + cbData.
#include "platform/Win32Window.h"

#include <cstdio>

namespace {

// The answer depends on the byte count, so the sender can tell that its data arrived and was
// handled by this window.
LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::printf("%lu %lu %u ", static_cast<unsigned long>(data->dwData), static_cast<unsigned long>(wParam),
                    data->cbData);
        for (DWORD i = 0; i < data->cbData && i < 16; ++i)
            std::printf("%02x", static_cast<const unsigned char*>(data->lpData)[i]);
        if (data->cbData > 16)
            std::printf("...");
        std::printf("\n");
        // Output into a pipe is fully buffered, so without the flush the reading test would wait
        // in vain for its line.
        std::fflush(stdout);
        return 1000 + static_cast<LRESULT>(data->cbData);
    }
    if (message == WM_DESTROY) {
        // Posting quit ends the message loop, which makes an orderly close exit with status 0.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong arguments, 1 that the window could not be created.
    if (argc != 2)
        return 2;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PeerProc;
    windowClass.lpszClassName = "CopyDataPeer";
    RegisterClassA(&windowClass);
    if (CreateWindowExA(0, "CopyDataPeer", argv[1], 0, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr) == nullptr)
        return 1;
    MSG msg;
    // GetMessageA gives 0 for the quit message and -1 on an error; both must end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return static_cast<int>(msg.wParam);
}
