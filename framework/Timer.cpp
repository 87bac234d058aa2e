#include "framework/Timer.h"

#include "platform/Win32Time.h"

namespace {

struct CounterInfo {
    bool available = false;
    LONGLONG frequency = 0;
};

const CounterInfo& Counter()
{
    static const CounterInfo info = [] {
        CounterInfo result;
        LARGE_INTEGER frequency;
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
            result.available = true;
            result.frequency = frequency.QuadPart;
        }
        return result;
    }();
    return info;
}

} // namespace

long double TimeSeconds()
{
    const CounterInfo& info = Counter();
    if (info.available) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return static_cast<long double>(counter.QuadPart) / static_cast<long double>(info.frequency);
    }
    return static_cast<long double>(timeGetTime()) * 0.001L;
}
