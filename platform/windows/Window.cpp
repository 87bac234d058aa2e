#include "platform/MessageWait.h"

#include "platform/SteppedClock.h"
#include "platform/Win32Window.h"

DWORD WaitForMessagesOrClock(DWORD milliseconds)
{
    if (!IsSteppedClockEnabled())
        return MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG next;
    if (PeekMessageA(&next, nullptr, 0, 0, PM_NOREMOVE))
        return WAIT_OBJECT_0;
    if (milliseconds != INFINITE)
        AdvanceSteppedClock(milliseconds / 1000.0);
    return WAIT_TIMEOUT;
}

// Any titled window is found by its title (FindWindowA), from this process
// and from others alike.
BOOL IsWindowReachable(HWND window)
{
    return IsWindow(window) && GetWindowTextLengthA(window) > 0;
}
