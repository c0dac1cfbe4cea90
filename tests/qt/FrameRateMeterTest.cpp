#include <gtest/gtest.h>

#include "qt/CFrameRateMeter.h"

namespace {

using Clock = CFrameRateMeter::Clock;
using std::chrono::milliseconds;

// Each reading counts the frames of its own period only, over that period's length.
TEST(FrameRateMeter, EachReadingIsItsPeriodsFramesPerSecond)
{
    struct Period {
        int frames;
        milliseconds length;
        double rate;
    };
    const Period periods[] = {
        {30, milliseconds(500), 60.0},
        {0, milliseconds(500), 0.0},
        {5, milliseconds(100), 50.0},
        {3, milliseconds(0), 0.0},  // no time has passed: no rate, and no division by zero
        {12, milliseconds(250), 48.0},
    };
    CFrameRateMeter meter;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    meter.CountFrame();  // before the start: not counted
    meter.Restart(now);
    for (const Period& period : periods) {
        for (int frame = 0; frame < period.frames; ++frame) {
            meter.CountFrame();
        }
        now += period.length;
        EXPECT_DOUBLE_EQ(meter.Take(now), period.rate) << period.frames << " frames in " << period.length.count() << " ms";
    }
}

}  // namespace
