/*
 * Reads the performance counter as nanoseconds, or the millisecond tick count when that fails, and
 * sleeps by milliseconds.
 */
#include "platform/SteppedClock.h"
#include "platform/SystemClock.h"
#include "platform/Win32Types.h"

int64_t SystemClockNanos()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        return QueryPerformanceFrequency(&value) && value.QuadPart > 0 ? value.QuadPart : 1000;
    }();
    LARGE_INTEGER counter;
    if (!QueryPerformanceCounter(&counter))
        return static_cast<int64_t>(GetTickCount64()) * 1000000;
    // In two parts, so that the product cannot overflow in any uptime.
    const int64_t seconds = counter.QuadPart / frequency;
    // At a frequency of 10000000, a counter of 25000000 gives 2 seconds and a rest of 5000000,
    // half a second.
    const int64_t rest = counter.QuadPart % frequency;
    return seconds * kClockFrequency + rest * kClockFrequency / frequency;
}

void SystemSleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
}
