/*
 * Converts the platform clock's counter to seconds by dividing it by the clock's frequency.
 */
#include "framework/Timer.h"

#include "platform/SteppedClock.h"

long double TimeSeconds()
{
    return static_cast<long double>(ClockCounter()) / static_cast<long double>(kClockFrequency);
}
