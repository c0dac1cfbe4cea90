#include <gtest/gtest.h>

#include <string>

#include "AccurateBusRig.h"

namespace {

constexpr uint16_t STATUS = 0x4015;
constexpr uint16_t FRAME_COUNTER = 0x4017;
constexpr int64_t FOUR_STEP_IRQ = 29828;
constexpr int64_t FOUR_STEP_SECOND_HALF = 29829;
constexpr int64_t FIVE_STEP_FIRST_HALF = 14913;

// A $4017 write takes effect 3 cycles after it when made during an APU cycle (even cycles as
// the unit counts them), 4 when made between two.
struct WriteCase {
    std::string name;
    bool oddCycle;
    int64_t delay;
};

const WriteCase WRITE_CASES[] = {{"EvenCycle", false, 3}, {"OddCycle", true, 4}};

// Writes $4017 at a cycle of the chosen parity; returns the cycle the sequence restarts.
int64_t WriteFrameCounter(CAccurateBusRig& rig, const WriteCase& c, uint8_t value)
{
    rig.ReadUntil(100 + (c.oddCycle ? 1 : 0));
    const int64_t cycle = rig.Cycles();
    rig.Bus().Write(FRAME_COUNTER, value);
    return cycle + c.delay;
}

class FrameCounterTest : public testing::TestWithParam<WriteCase> {};

TEST_P(FrameCounterTest, FourStepIrqFlagIsSetInThreeCyclesInARowAndReadsClearIt)
{
    CAccurateBusRig rig;
    const int64_t set = WriteFrameCounter(rig, GetParam(), 0x00) + FOUR_STEP_IRQ;
    // A read in the cycle that sets the flag does not see it and leaves it set; each read
    // clears it, until the third setting cycle has passed. The last read, in a get cycle,
    // clears it only at the next get cycle, so the read after it still sees it.
    ASSERT_EQ(set & 1, 1);
    EXPECT_FALSE(rig.FrameIrqAt(set - 1));
    EXPECT_TRUE(rig.FrameIrqAt(set));
    EXPECT_TRUE(rig.FrameIrqAt(set + 1));
    EXPECT_TRUE(rig.FrameIrqAt(set + 2));
    EXPECT_TRUE(rig.FrameIrqAt(set + 3));
    EXPECT_FALSE(rig.FrameIrqAt(set + 4));
}

// A $4015 read clears the flag as the next get cycle (odd, as the unit counts) begins: two
// reads in a row, as a read-modify-write instruction makes them, both see it when the first
// falls in a get cycle, and only the first does when it falls in a put cycle.
TEST(FrameCounter, ReadClearsTheFlagAtTheNextGetCycle)
{
    for (const int64_t firstParity : {0, 1}) {
        SCOPED_TRACE(firstParity);
        CAccurateBusRig rig;
        rig.Bus().Write(FRAME_COUNTER, 0x00);
        rig.ReadUntil(40000);
        const int64_t first = rig.Cycles() + ((rig.Cycles() ^ firstParity) & 1);
        EXPECT_TRUE(rig.FrameIrqAt(first));
        EXPECT_EQ(rig.FrameIrqAt(first + 1), firstParity == 1);
        EXPECT_FALSE(rig.FrameIrqAt(first + 2));
    }
}

// With the interrupt inhibited, the first two setting cycles still raise the flag $4015
// shows, the third takes it down, and the IRQ input never sees it.
TEST_P(FrameCounterTest, InhibitedFlagShowsForTwoCyclesWithoutAnInterrupt)
{
    for (int64_t offset = -1; offset <= 3; ++offset) {
        SCOPED_TRACE(offset);
        CAccurateBusRig rig;
        const int64_t set = WriteFrameCounter(rig, GetParam(), 0x40) + FOUR_STEP_IRQ;
        while (rig.Cycles() < set + offset) {
            rig.Bus().Read(CAccurateBusRig::RAM);
            ASSERT_FALSE(rig.Bus().IrqLine());
        }
        EXPECT_EQ(rig.FrameIrqAt(set + offset), offset == 0 || offset == 1);
    }
}

TEST_P(FrameCounterTest, IrqLineRisesTheCycleAfterTheFlagShows)
{
    CAccurateBusRig rig;
    const int64_t set = WriteFrameCounter(rig, GetParam(), 0x00) + FOUR_STEP_IRQ;
    rig.ReadUntil(set);
    EXPECT_FALSE(rig.Bus().IrqLine());
    rig.ReadUntil(set + 1);
    EXPECT_TRUE(rig.Bus().IrqLine());
    rig.Bus().Read(STATUS);
    EXPECT_FALSE(rig.Bus().IrqLine());
}

// A note of two half frames, loaded before the sequence restarts, ends at the second
// half-frame clock: the four-step sequence's second step, or the five-step sequence's first
// step after the clock its write gives at once.
TEST_P(FrameCounterTest, LengthEndsAtTheSecondHalfFrameOfEachMode)
{
    for (const auto& [mode, secondHalf] : {std::pair{0x00, FOUR_STEP_SECOND_HALF}, {0x80, FIVE_STEP_FIRST_HALF}}) {
        SCOPED_TRACE(mode);
        CAccurateBusRig rig;
        rig.Bus().Write(STATUS, 0x01);
        const int64_t restart = WriteFrameCounter(rig, GetParam(), static_cast<uint8_t>(mode));
        rig.Bus().Write(0x4003, 0x18);  // length 2
        rig.ReadUntil(restart + secondHalf - 1);
        EXPECT_EQ(rig.Bus().Read(STATUS) & 0x01, 0x01);
        EXPECT_EQ(rig.Bus().Read(STATUS) & 0x01, 0x00);
    }
}

TEST_P(FrameCounterTest, InhibitKeepsTheFlagDownAndClearsIt)
{
    CAccurateBusRig rig;
    const int64_t set = WriteFrameCounter(rig, GetParam(), 0x00) + FOUR_STEP_IRQ;
    rig.ReadUntil(set + 10);
    ASSERT_TRUE(rig.Bus().IrqLine());
    rig.Bus().Write(FRAME_COUNTER, 0x40);
    EXPECT_FALSE(rig.Bus().IrqLine());
    EXPECT_FALSE(rig.FrameIrqAt(set + 29830 + 10));
}

INSTANTIATE_TEST_SUITE_P(Parity, FrameCounterTest, testing::ValuesIn(WRITE_CASES),
                         [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A length reload written in the cycle of a half-frame clock is ignored when the clock found the
// counter running, and taken when the counter was at 0; a cycle either side it is taken.
struct ReloadCase {
    std::string name;
    bool running;
    int64_t offset;
    bool activeAfterNextHalf;
};

class LengthReloadTest : public testing::TestWithParam<ReloadCase> {};

TEST_P(LengthReloadTest, ReloadAgainstTheHalfFrameClock)
{
    const ReloadCase& c = GetParam();
    CAccurateBusRig rig;
    rig.Bus().Write(STATUS, 0x01);
    const int64_t restart = WriteFrameCounter(rig, WRITE_CASES[0], 0x00);
    if (c.running) {
        rig.Bus().Write(0x4003, 0x08);  // length 254
    }
    // The write in this cycle lands with the first half-frame clock.
    const int64_t clockCycle = restart + 14913 - 1;
    rig.ReadUntil(clockCycle + c.offset);
    rig.Bus().Write(0x4003, 0x18);  // length 2
    rig.ReadUntil(restart + FOUR_STEP_SECOND_HALF);
    EXPECT_EQ((rig.Bus().Read(STATUS) & 0x01) != 0, c.activeAfterNextHalf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LengthReloadTest,
    testing::Values(ReloadCase{"RunningCycleBefore", true, -1, false}, ReloadCase{"RunningSameCycleIgnored", true, 0, true},
                    ReloadCase{"RunningCycleAfter", true, 1, true}, ReloadCase{"StoppedSameCycleTaken", false, 0, true}),
    [](const testing::TestParamInfo<ReloadCase>& info) { return info.param.name; });

}  // namespace

namespace {

// The Reset button silences the unit, drops both interrupts and starts the frame sequence over
// in its mode; the triangle's ramp goes back to its top and the sample level keeps bit 0.
TEST(AccurateApuReset, ResetSilencesDropsInterruptsAndRestartsTheSequence)
{
    CAccurateBusRig rig;
    CAccurateBus& bus = rig.Bus();
    bus.Write(STATUS, 0x1F);
    bus.Write(0x4003, 0x08);
    bus.Write(0x4008, 0x7F);
    bus.Write(0x400A, 0x40);
    bus.Write(0x400B, 0x08);
    bus.Write(0x4011, 0x55);
    bus.Write(0x4010, 0x80);
    bus.Write(0x4015, 0x1F);
    rig.ReadUntil(40000);
    ASSERT_TRUE(bus.IrqLine());
    ASSERT_NE(rig.Apu().Triangle().Output(), 30);

    // The sequence restarts as the button is pressed, before the CPU's reset sequence runs.
    const int64_t reset = rig.Cycles();
    rig.Machine().Reset();
    EXPECT_FALSE(bus.IrqLine());
    EXPECT_EQ(rig.Apu().Triangle().Output(), 30);
    EXPECT_EQ(rig.Apu().Dmc().Output(), 0x55 & 1);
    EXPECT_EQ(bus.Read(STATUS), 0x00);
    EXPECT_FALSE(rig.FrameIrqAt(reset + FOUR_STEP_IRQ - 1));
    EXPECT_TRUE(rig.FrameIrqAt(reset + FOUR_STEP_IRQ + 1));
}

}  // namespace
