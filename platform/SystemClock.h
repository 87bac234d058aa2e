/// @file
/// What each system supplies to platform/SteppedClock.h: its monotonic clock
/// and a real wait.
#pragma once

#include <cstdint>

/// Nanoseconds of the system's monotonic clock from an arbitrary origin.
int64_t SystemClockNanos();
/// Waits for the given milliseconds.
void SystemSleep(uint32_t milliseconds);
