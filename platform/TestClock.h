// A settable clock for tests. While enabled, QueryPerformanceCounter,
// timeGetTime, GetTickCount and Sleep (platform/Win32Time.h) use it instead
// of the system's monotonic clock; the performance frequency stays the same.
// Enabling starts it at 0 seconds.
#pragma once

void EnableTestClock(bool on);
bool IsTestClockEnabled();
void SetTestClockSeconds(double seconds);
void AdvanceTestClock(double seconds);
double GetTestClockSeconds();
