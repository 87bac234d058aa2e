/// @file
/// The program's clock, and a stepped clock that moves only when told to.
///
/// The framework's timer and the program read time only through the Clock*
/// functions below, on every system: they read the system's monotonic clock,
/// or the stepped clock while it is on, so that a replay or a test drives the
/// same clock everywhere. On Linux the platform's QueryPerformanceCounter,
/// timeGetTime, GetTickCount and Sleep (platform/Win32Time.h) read it too.
///
/// Enabling the stepped clock starts it at 0 seconds. A program steps it by a
/// fixed time per frame (--fixed-delta); tests set and advance it in place of
/// waiting.
#pragma once

#include <cstdint>

void EnableSteppedClock(bool on);
bool IsSteppedClockEnabled();
void SetSteppedClockSeconds(double seconds);
void AdvanceSteppedClock(double seconds);
double GetSteppedClockSeconds();

/// Counts of the clock, kClockFrequency per second from an arbitrary origin.
int64_t ClockCounter();
constexpr int64_t kClockFrequency = 1000000000;
/// Milliseconds of the clock, wrapping at 2^32.
uint32_t ClockMilliseconds();
/// Blocks for the given milliseconds; with the stepped clock on it advances
/// the stepped clock by that much and returns at once.
void ClockSleep(uint32_t milliseconds);
