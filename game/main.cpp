// The program entry: the main window, then the application's loop.
#include "game/BootApp.h"
#include "platform/DisplayCheck.h"

#include <cstdio>

namespace {

BootApp g_app;

} // namespace

int main()
{
    // WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME; 640 x 480 client area, icon 106.
    if (!g_app.CreateMainWindow(0x100C0000, 640, 480, "Quorrel", 0, 106, 0) || !IsDisplayAvailable()) {
        std::fprintf(stderr, "quorrel: cannot open a window (no display?)\n");
        return 1;
    }
    return g_app.Run();
}
