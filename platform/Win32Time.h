// Time of the platform layer. The performance counter counts nanoseconds of
// CLOCK_MONOTONIC; its frequency is constant (1e9). While the stepped clock is
// on (platform/SteppedClock.h) every call here reads or advances it instead.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds since an arbitrary origin, wrapping at 2^32.
DWORD timeGetTime();
DWORD GetTickCount();
// Blocks for the given milliseconds; with the stepped clock on it advances the
// test clock by that much and returns at once.
void Sleep(DWORD milliseconds);
#endif // _WIN32
