#include "framework/Timer.h"
#include "platform/TestClock.h"

#include <gtest/gtest.h>

TEST(Timer, FollowsTheClockOfThePlatform)
{
    long double first = TimeSeconds();
    long double second = TimeSeconds();
    EXPECT_LE(first, second);

    EnableTestClock(true);
    SetTestClockSeconds(5.0);
    EXPECT_NEAR(static_cast<double>(TimeSeconds()), 5.0, 1e-9);
    AdvanceTestClock(0.05);
    EXPECT_NEAR(static_cast<double>(TimeSeconds()), 5.05, 1e-9);
    EnableTestClock(false);
}
