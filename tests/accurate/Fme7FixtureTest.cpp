#include <gtest/gtest.h>

#include "FixtureMachine.h"

namespace {

TEST(Fme7Fixture, TheCycleCounterInterruptsAfterItsCountAndTheLowPageSwitchesRamForRom)
{
    CFixtureMachine fixture("fme7_irq");
    CAccurateMachine& machine = fixture.Machine();
    ASSERT_TRUE(machine.RunFrame());
    ASSERT_TRUE(machine.RunFrame());
    // 1000 cycles from the write that starts the count, less the 2 of CLI, in turns of 9
    // cycles: 110 whole turns, the 111th under way as the interrupt is taken. A counter clocked
    // by lines or dots would give about 9 or 333 turns.
    const int turns = machine.Peek(0x0001);
    EXPECT_GE(turns, 110);
    EXPECT_LE(turns, 111);
    EXPECT_EQ(machine.Peek(0x0000), machine.Peek(0xFFFC)) << "ROM bank 3 at $6000";
    EXPECT_EQ(machine.Peek(0x6000), machine.Peek(0xE000));
    EXPECT_EQ(machine.Cartridge().Description(), "Sunsoft FME-7, 8 KB RAM");
}

}  // namespace
