/*
 * Supplies the monotonic system clock and sleep, and answers the Win32 time calls through the
 * Clock functions instead of asking the system directly.
 */
#include "platform/SteppedClock.h"
#include "platform/SystemClock.h"
#include "platform/Win32Time.h"

#include <cerrno>
#include <ctime>

int64_t SystemClockNanos()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds are added unscaled, so this relies on kClockFrequency being 1000000000.
    return static_cast<int64_t>(now.tv_sec) * kClockFrequency + now.tv_nsec;
}

void SystemSleep(uint32_t milliseconds)
{
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // After a signal nanosleep leaves the remaining time in wait, so the loop sleeps only the
    // rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (counter == nullptr)
        return FALSE;
    counter->QuadPart = ClockCounter();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr)
        return FALSE;
    frequency->QuadPart = kClockFrequency;
    return TRUE;
}

DWORD timeGetTime()
{
    return ClockMilliseconds();
}

DWORD GetTickCount()
{
    return ClockMilliseconds();
}

void Sleep(DWORD milliseconds)
{
    ClockSleep(milliseconds);
}
