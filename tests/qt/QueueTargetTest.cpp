#include <gtest/gtest.h>

#include "qt/CQueueTarget.h"

namespace {

TEST(QueueTarget, RisesAfterEachUnderrunUpToTheLatencyGoal)
{
    CQueueTarget target;
    EXPECT_EQ(target.Level(), CQueueTarget::MIN_LEVEL);
    target.OnUnderrun();
    EXPECT_EQ(target.Level(), CQueueTarget::MIN_LEVEL + CQueueTarget::RISE);
    for (int i = 0; i < 10; ++i) {
        target.OnUnderrun();
    }
    EXPECT_EQ(target.Level(), CQueueTarget::MAX_LEVEL);
}

TEST(QueueTarget, FallsBackSlowlyWhileNoUnderrunComesAndNeverBelowItsLeast)
{
    CQueueTarget target;
    target.OnUnderrun();
    const int framesPerRise = static_cast<int>(CQueueTarget::RISE) * CQueueTarget::FRAMES_PER_FALL;
    for (int frame = 0; frame < framesPerRise / 2; ++frame) {
        target.OnFrame();
    }
    EXPECT_EQ(target.Level(), CQueueTarget::MIN_LEVEL + CQueueTarget::RISE / 2) << "half way back";
    // An underrun on the way starts the wait for the next step afresh.
    target.OnUnderrun();
    for (int frame = 0; frame < CQueueTarget::FRAMES_PER_FALL - 1; ++frame) {
        target.OnFrame();
    }
    EXPECT_EQ(target.Level(), CQueueTarget::MIN_LEVEL + CQueueTarget::RISE / 2 + CQueueTarget::RISE);
    for (int frame = 0; frame < 10 * framesPerRise; ++frame) {
        target.OnFrame();
    }
    EXPECT_EQ(target.Level(), CQueueTarget::MIN_LEVEL);
}

}  // namespace
