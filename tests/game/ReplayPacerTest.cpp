#include "game/replay/ReplayPacer.h"
#include "platform/SteppedClock.h"
#include "platform/Win32Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct TestClock {
    TestClock() { EnableSteppedClock(true); }
    ~TestClock() { EnableSteppedClock(false); }
};

// Plays the recorded times through a pacer as the loop does, each pass
// taking work seconds of its own; returns how long each pass was waited for.
std::vector<double> Waits(float start, const std::vector<float>& recorded, double work = 0)
{
    TestClock clock;
    ReplayPacer pacer;
    pacer.SetLongestWait(1.0f);
    pacer.Start(start, static_cast<float>(GetSteppedClockSeconds()));
    std::vector<double> waits;
    for (float time : recorded) {
        AdvanceSteppedClock(work);
        const double before = GetSteppedClockSeconds();
        pacer.WaitFor(time, static_cast<float>(before));
        waits.push_back(GetSteppedClockSeconds() - before);
    }
    return waits;
}

} // namespace

// The pace of the recording, less what each pass took itself.
TEST(ReplayPacer, KeepsTheRecordedPace)
{
    const std::vector<double> waits = Waits(0.5f, {0.55f, 0.6f, 0.7f, 1.2f}, 0.01);
    const std::vector<double> expected = {0.04, 0.04, 0.09, 0.49};
    ASSERT_EQ(waits.size(), expected.size());
    for (size_t i = 0; i < waits.size(); ++i)
        EXPECT_NEAR(waits[i], expected[i], 0.0015) << "pass " << i + 1;
}

// Recorded times are outside data: whatever they say, no pass is waited for
// longer than one pass of the loop can take, and the passes after a jump
// keep their own pace.
TEST(ReplayPacer, NeverWaitsLongerThanOnePass)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float start;
        std::vector<float> recorded;
        double total; // at most
    };
    const Case cases[] = {
        {"a pass at 4,000,000 s", 0, {0.05f, 0.1f, 4000000.0f, 4000000.25f, 4000000.5f}, 0.1 + 1 + 0.5},
        {"the start at -4,000,000 s", -4000000.0f, {0.05f, 0.1f, 0.15f}, 1 + 0.1},
        {"times that go back", 10, {10.05f, 2.0f, 2.05f, -7.0f}, 0.05 + 0.05},
        {"not a number, and infinity", 0, {nan, 0.05f, inf, -inf, 0.1f}, 0.1},
        {"every pass far ahead", 0, {1e6f, 2e6f, 3e6f, 4e6f}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double total = 0;
        for (double wait : Waits(c.start, c.recorded)) {
            EXPECT_LE(wait, 1.0005);
            total += wait;
        }
        EXPECT_LE(total, c.total + 0.005);
    }
}

// A message that comes (the close request a quit signal becomes among them)
// ends the wait at once.
TEST(ReplayPacer, AMessageEndsTheWait)
{
    TestClock clock;
    ReplayPacer pacer;
    pacer.SetLongestWait(1.0f);
    pacer.Start(0, 0);
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 7, 0, 0));
    pacer.WaitFor(0.5f, 0);
    EXPECT_EQ(GetSteppedClockSeconds(), 0.0);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER + 7, WM_USER + 7, PM_REMOVE));
    // Nothing waiting: the wait runs its time.
    pacer.WaitFor(1.0f, 0);
    EXPECT_NEAR(GetSteppedClockSeconds(), 1.0, 0.0005);
}
