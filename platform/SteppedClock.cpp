/*
 * Gives the program one nanosecond time source, either the system's monotonic clock or a counter
 * moved by hand. ClockCounter and ClockSleep test the same atomic flag, so reading and waiting
 * follow the same clock. Setting and advancing change the counter even while the flag is off, but
 * switching it either way zeroes the counter.
 */
#include "platform/SteppedClock.h"
#include "platform/SystemClock.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> g_steppedClockOn{false};
std::atomic<int64_t> g_steppedClockNanos{0};

int64_t SecondsToNanos(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    double nanos = seconds * static_cast<double>(kClockFrequency);
    // The bounds stay inside int64_t, which ends near 9.22e18, because llround has no defined
    // result beyond it.
    if (nanos > 9.0e18)
        return INT64_C(9000000000000000000);
    if (nanos < -9.0e18)
        return -INT64_C(9000000000000000000);
    return static_cast<int64_t>(std::llround(nanos));
}

} // namespace

void EnableSteppedClock(bool on)
{
    g_steppedClockNanos.store(0);
    g_steppedClockOn.store(on);
}

bool IsSteppedClockEnabled()
{
    return g_steppedClockOn.load();
}

void SetSteppedClockSeconds(double seconds)
{
    g_steppedClockNanos.store(SecondsToNanos(seconds));
}

void AdvanceSteppedClock(double seconds)
{
    g_steppedClockNanos.fetch_add(SecondsToNanos(seconds));
}

double GetSteppedClockSeconds()
{
    return static_cast<double>(g_steppedClockNanos.load()) / kClockFrequency;
}

int64_t ClockCounter()
{
    if (g_steppedClockOn.load())
        return g_steppedClockNanos.load();
    return SystemClockNanos();
}

uint32_t ClockMilliseconds()
{
    // Only the low 32 bits are kept: 4294967297 ms reads as 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(ClockCounter() / 1000000));
}

void ClockSleep(uint32_t milliseconds)
{
    if (g_steppedClockOn.load()) {
        g_steppedClockNanos.fetch_add(static_cast<int64_t>(milliseconds) * 1000000);
        return;
    }
    SystemSleep(milliseconds);
}
