#include <gtest/gtest.h>

#include "FixtureMachine.h"
#include "MachineStates.h"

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
    EXPECT_EQ(machine.Peek(0x0000), machine.Peek(0xFFFD)) << "ROM bank 3 at $6000";
    EXPECT_NE(machine.Peek(0x0000), 0);
    EXPECT_EQ(machine.Peek(0x6000), machine.Peek(0xE000));
    EXPECT_EQ(machine.Cartridge().Description(), "Sunsoft FME-7, 8 KB RAM");
}

// The counter's cycle is the board's, and the bus schedules its interrupt afresh from a loaded
// state: a machine loaded mid-count interrupts on the cycle of one that ran straight on.
TEST(Fme7Fixture, AStateTakenWhileTheCounterRunsInterruptsOnTheSameCycle)
{
    CFixtureMachine straight("fme7_long_irq");
    CFixtureMachine saved("fme7_long_irq");
    CFixtureMachine loaded("fme7_long_irq");
    ASSERT_TRUE(straight.Machine().RunFrame());
    ASSERT_TRUE(saved.Machine().RunFrame());
    EXPECT_LT(saved.Machine().Cycles(), 40000) << "saved while the counter runs";
    Load(loaded.Machine(), Save(saved.Machine()));
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(straight.Machine().RunFrame());
        ASSERT_TRUE(loaded.Machine().RunFrame());
    }
    EXPECT_EQ(loaded.Machine().Peek(0x6000), loaded.Machine().Peek(0xE000)) << "the interrupt came";
    EXPECT_EQ(loaded.Machine().Peek(0x0001), straight.Machine().Peek(0x0001));
    EXPECT_EQ(loaded.Machine().Cycles(), straight.Machine().Cycles());
}

TEST(Fme7Fixture, AStateWithTheBoardClockAheadOfTheBusIsRefused)
{
    CFixtureMachine fixture("fme7_long_irq");
    CAccurateMachine& machine = fixture.Machine();
    ASSERT_TRUE(machine.RunFrame());
    machine.Cartridge().Board().RunClockTo(machine.Cycles() + 1);
    const std::vector<uint8_t> bytes = Save(machine);
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, CARTRIDGE, error)) << error;
    auto staged = std::make_unique<CAccurateMachine::CStaged>();
    EXPECT_FALSE(machine.ReadState(reader, *staged));
    EXPECT_NE(reader.Error().find("a board clock ahead of the bus"), std::string::npos) << reader.Error();
}

}  // namespace
