#include "platform/DisplayCheck.h"

#include "platform/Win32Types.h"

// Windows always has a desktop to show windows on; a session without one
// reports a screen of no size.
bool IsDisplayAvailable()
{
    return GetSystemMetrics(SM_CXSCREEN) > 0 && GetSystemMetrics(SM_CYSCREEN) > 0;
}
