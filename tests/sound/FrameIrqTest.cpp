#include <gtest/gtest.h>

#include <cstdint>

#include "sound/CFrameIrq.h"

namespace {

// A cycle about 2^52 cycles on (the longest run a state may hold), 10 cycles after a window
// of the four-step sequence that started at cycle 0.
constexpr int64_t FAR = (int64_t{1} << 52) / CFrameIrq::PERIOD * CFrameIrq::PERIOD + CFrameIrq::FIRST_SET + 10;

// The unit may be run over any span at once: the windows passed leave the flag as the last
// one did, and the sequence keeps its phase.
TEST(FrameIrq, RunningFarAheadAtOnceLeavesTheFlagAsTheLastWindowDid)
{
    for (const bool inhibit : {false, true}) {
        SCOPED_TRACE(inhibit);
        CFrameIrq irq;
        irq.SetInhibit(inhibit);
        irq.Restart(0, true);
        irq.RunTo(FAR);
        EXPECT_EQ(irq.Flag(), !inhibit);
        irq.Read(FAR);
        irq.RunTo(FAR + 2);
        ASSERT_FALSE(irq.Flag());
        const int64_t next = FAR - 10 + CFrameIrq::PERIOD;
        irq.RunTo(next - 1);
        EXPECT_FALSE(irq.Flag());
        irq.RunTo(next);
        EXPECT_TRUE(irq.Flag());
    }
}

}  // namespace
