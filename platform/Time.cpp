/*
 * Implements the Win32 timing calls on CLOCK_MONOTONIC or on a hand-stepped counter. NowNanos
 * picks the source for the counter and millisecond calls, and Sleep tests the same flag, so a
 * sleep under the stepped clock shows in the next reading without a real delay.
 */
#include "platform/SteppedClock.h"
#include "platform/Win32Time.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

std::atomic<bool> g_steppedClockOn{false};
std::atomic<int64_t> g_steppedClockNanos{0};

int64_t SecondsToNanos(double seconds)
{
    // NaN or infinity becomes 0: advancing by it changes nothing, setting it puts the clock at 0.
    if (!std::isfinite(seconds))
        return 0;
    double nanos = seconds * static_cast<double>(kNanosPerSecond);
    if (nanos > 9.0e18)
        return INT64_C(9000000000000000000);
    if (nanos < -9.0e18)
        return -INT64_C(9000000000000000000);
    return static_cast<int64_t>(std::llround(nanos));
}

int64_t NowNanos()
{
    if (g_steppedClockOn.load())
        return g_steppedClockNanos.load();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

} // namespace

void EnableSteppedClock(bool on)
{
    // Zeroed before the flag goes up, so a thread that sees the clock newly on cannot read an old
    // count.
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
    return static_cast<double>(g_steppedClockNanos.load()) / kNanosPerSecond;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (counter == nullptr)
        return FALSE;
    counter->QuadPart = NowNanos();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr)
        return FALSE;
    frequency->QuadPart = kNanosPerSecond;
    return TRUE;
}

DWORD timeGetTime()
{
    return static_cast<DWORD>(static_cast<uint64_t>(NowNanos() / 1000000));
}

DWORD GetTickCount()
{
    return timeGetTime();
}

void Sleep(DWORD milliseconds)
{
    if (g_steppedClockOn.load()) {
        g_steppedClockNanos.fetch_add(static_cast<int64_t>(milliseconds) * 1000000);
        return;
    }
    // 2500 ms becomes 2 s and 500000000 ns, as nanosleep rejects a nanosecond part of a full
    // second or more.
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in wait, so the loop resumes with that,
    // not the full time.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
