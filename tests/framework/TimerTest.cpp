/*
 * Checks that two successive TimeSeconds readings do not run backwards and that, with the stepped
 * clock enabled, readings follow the time set and advanced by hand.
 */
#include "framework/Timer.h"
#include "platform/SteppedClock.h"

#include <gtest/gtest.h>

TEST(Timer, FollowsTheClockOfThePlatform)
{
    long double first = TimeSeconds();
    long double second = TimeSeconds();
    EXPECT_LE(first, second);

    EnableSteppedClock(true);
    SetSteppedClockSeconds(5.0);
    EXPECT_NEAR(static_cast<double>(TimeSeconds()), 5.0, 1e-9);
    AdvanceSteppedClock(0.05);
    EXPECT_NEAR(static_cast<double>(TimeSeconds()), 5.05, 1e-9);
    EnableSteppedClock(false);
}
