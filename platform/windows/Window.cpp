#include "platform/Win32Window.h"

// Any titled window is found by its title (FindWindowA), from this process
// and from others alike.
BOOL IsWindowReachable(HWND window)
{
    return IsWindow(window) && GetWindowTextLengthA(window) > 0;
}
