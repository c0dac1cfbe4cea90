#include <gtest/gtest.h>

#include "AccurateBusRig.h"

namespace {

constexpr uint8_t MMC3 = 0x40;

// With $2000 = control and rendering on for a frame, sets the MMC3's counter in vertical blank
// to interrupt after `lines` clocks.
void Arm(CAccurateBusRig& rig, uint8_t control, uint8_t lines)
{
    CAccurateBus& bus = rig.Bus();
    // The audio unit's frame interrupt off, then to line 245 of the third frame (three dots a
    // cycle, no dot skipped with rendering off), past the picture unit's reset time.
    bus.Write(0x4017, 0x40);
    rig.ReadUntil((2 * CDotPpu::LINES + 245) * CDotPpu::LINE_DOTS / 3);
    // Every sprite below the picture, and a frame's evaluation to leave secondary OAM as it
    // stands on the pre-render line: the empty slots' fetches take tile $FF.
    bus.Write(0x2003, 0);
    for (int i = 0; i < 256; ++i) {
        bus.Write(0x2004, 0xFF);
    }
    bus.Write(0x2000, control);
    bus.Write(0x2001, 0x18);
    rig.ReadUntil(rig.Cycles() + CDotPpu::LINES * CDotPpu::LINE_DOTS / 3);
    bus.Write(0xC000, lines);
    bus.Write(0xC001, 0);
    bus.Write(0xE001, 0);
}

// How a run reaches the interrupt: reading RAM, which leaves the picture unit lazy; polling
// $2002, which the picture unit answers ahead while no status bit can change; or writing the
// same $2000 value, which catches it up each time.
enum class Access { Ram, StatusPoll, Synced };

// The first cycle after which the IRQ line is high, with an access every cycle.
int64_t FirstIrqCycle(CAccurateBusRig& rig, Access access, uint8_t control)
{
    for (int i = 0; i < 2 * 29781; ++i) {
        switch (access) {
        case Access::Ram:
            rig.Bus().Read(0x0000);
            break;
        case Access::StatusPoll:
            rig.Bus().Read(0x2002);
            break;
        case Access::Synced:
            rig.Bus().Write(0x2000, control);
            break;
        }
        if (rig.Bus().IrqLine()) {
            return rig.Cycles();
        }
    }
    return -1;
}

struct Case {
    const char* name;
    uint8_t control;
    // The A12 rise that interrupts.
    int riseLine;
    int riseDot;
};

class Mmc3Irq : public testing::TestWithParam<Case> {};

// A run that leaves the picture unit lazy (reading RAM, or polling $2002) sees the interrupt on
// the same cycle as one that catches it up every cycle: the board's next A12 rise is predicted.
TEST_P(Mmc3Irq, ComesOnTheCycleOfItsA12RiseWithoutRegisterAccesses)
{
    CAccurateBusRig lazy(MMC3);
    CAccurateBusRig polling(MMC3);
    CAccurateBusRig synced(MMC3);
    Arm(lazy, GetParam().control, 16);
    Arm(polling, GetParam().control, 16);
    Arm(synced, GetParam().control, 16);
    const int64_t lazyCycle = FirstIrqCycle(lazy, Access::Ram, GetParam().control);
    const int64_t pollingCycle = FirstIrqCycle(polling, Access::StatusPoll, GetParam().control);
    const int64_t syncedCycle = FirstIrqCycle(synced, Access::Synced, GetParam().control);
    ASSERT_GT(syncedCycle, 0);
    EXPECT_EQ(lazyCycle, syncedCycle);
    EXPECT_EQ(pollingCycle, syncedCycle);
    // The 17th counted rise after the reload, the pre-render line's being the first. The CPU
    // samples a board's interrupt one dot into a cycle: the line is up after the cycle whose
    // first dot follows the rise, which ends 3 to 5 dots past it.
    const CDotPpu& ppu = lazy.Machine().Ppu();
    const int64_t past = ppu.Line() * CDotPpu::LINE_DOTS + ppu.LineDot() -
                         (GetParam().riseLine * CDotPpu::LINE_DOTS + GetParam().riseDot);
    ASSERT_GE(past, 0) << ppu.Line() << ":" << ppu.LineDot();
    const int64_t rise = ppu.Dot() - past;
    EXPECT_GT(lazyCycle * CAccurateBus::DOTS_PER_CYCLE, rise + 2);
    EXPECT_LE(lazyCycle * CAccurateBus::DOTS_PER_CYCLE, rise + 5);
}

// Line 15's first sprite pattern fetch from $1000 (8x16 sprites take the empty slots' tile $FF
// from there, on the pre-render line too), or line 14's prefetch of the next line's background.
INSTANTIATE_TEST_SUITE_P(Fetches, Mmc3Irq,
                         testing::Values(Case{"SpritesAtTheUpperTable", 0x08, 15, 261},
                                         Case{"BackgroundAtTheUpperTable", 0x10, 14, 325},
                                         Case{"TallSprites", 0x20, 15, 261}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Mmc3IrqLine, IsHeldUntilE000AndJoinsTheAudioUnitsLine)
{
    CAccurateBusRig rig(MMC3);
    Arm(rig, 0x08, 4);
    ASSERT_GT(FirstIrqCycle(rig, Access::Ram, 0x08), 0);
    rig.ReadUntil(rig.Cycles() + 2000);
    EXPECT_TRUE(rig.Bus().IrqLine());
    rig.Bus().Write(0xE000, 0);
    EXPECT_FALSE(rig.Bus().IrqLine());
}

}  // namespace
