// A clock that moves only when told to. While enabled, QueryPerformanceCounter,
// timeGetTime, GetTickCount and Sleep (platform/Win32Time.h) use it instead
// of the system's monotonic clock; the performance frequency stays the same.
// Enabling starts it at 0 seconds. The game steps it by a fixed time per frame
// (--fixed-delta); tests set and advance it in place of waiting.
#pragma once

void EnableSteppedClock(bool on);
bool IsSteppedClockEnabled();
void SetSteppedClockSeconds(double seconds);
void AdvanceSteppedClock(double seconds);
double GetSteppedClockSeconds();
