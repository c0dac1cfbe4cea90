#include <gtest/gtest.h>

#include <cmath>

#include "sound/CRateControl.h"

namespace {

constexpr uint32_t TARGET = 1500;

TEST(RateControl, AtTheTargetLevelTheRatioStaysPut)
{
    CRateControl control;
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_DOUBLE_EQ(control.Update(TARGET, TARGET), 0.0);
    }
}

// A queue that stays fuller than the target asks for ever fewer samples, up to half a percent;
// an emptier one for more; the nudge grows over frames as the average follows the level.
TEST(RateControl, SteersBackTowardsTheTargetAndNeverBeyondHalfAPercent)
{
    struct Case {
        uint32_t level;
        double sign;
    };
    for (const Case c : {Case{2000, -1.0}, Case{1000, 1.0}, Case{60000, -1.0}, Case{0, 1.0}}) {
        CRateControl control;
        control.Update(TARGET, TARGET);
        double previous = 0.0;
        double adjust = 0.0;
        for (int frame = 0; frame < 200; ++frame) {
            adjust = control.Update(c.level, TARGET);
            EXPECT_GE(c.sign * adjust, c.sign * previous) << c.level << " frame " << frame;
            EXPECT_LE(std::abs(adjust), CRateControl::MAX_ADJUST);
            previous = adjust;
        }
        EXPECT_GT(c.sign * adjust, 0.0) << c.level;
    }
}

TEST(RateControl, OneLateFrameMovesTheRatioOnlyALittle)
{
    CRateControl control;
    control.Update(TARGET, TARGET);
    EXPECT_LT(std::abs(control.Update(0, TARGET)), CRateControl::MAX_ADJUST / 5);
}

// The average starts at the first level after a restart, and follows a target that moves.
TEST(RateControl, ARestartTakesTheNextLevelAsTheAverage)
{
    CRateControl control;
    control.Update(TARGET, TARGET);
    control.Restart();
    EXPECT_DOUBLE_EQ(control.Update(3000, TARGET), -CRateControl::MAX_ADJUST);
    EXPECT_DOUBLE_EQ(control.Update(3000, 3000), 0.0) << "a target raised to the level";
}

}  // namespace
