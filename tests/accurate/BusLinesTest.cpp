#include <gtest/gtest.h>

#include <array>

#include "AccurateBusRig.h"

namespace {

// $4018-$5FFF drive nothing: a read there shows the last value on the external data bus.
constexpr uint16_t NOTHING = 0x5000;

TEST(AccurateOpenBus, ReadsAndWritesDriveTheBusButASoundStatusReadDoesNot)
{
    CAccurateBusRig rig;
    CAccurateBus& bus = rig.Bus();
    bus.Write(0x0010, 0xA5);
    EXPECT_EQ(bus.Read(NOTHING), 0xA5) << "a write drives the bus";
    EXPECT_EQ(bus.Read(0x0010), 0xA5);
    bus.Write(0x4015, 0x0F);
    EXPECT_EQ(bus.Read(NOTHING), 0x0F) << "a write to $4015 drives the bus too";
    bus.Write(0x0010, 0x5A);
    const uint8_t status = bus.Read(0x4015);
    EXPECT_EQ(status & 0x20, 0x5A & 0x20) << "bit 5 of $4015 is the bus's";
    EXPECT_EQ(bus.Read(NOTHING), 0x5A) << "the $4015 read stays inside the CPU";
}

// Sprite DMA from page `page`, halting the CPU's read of haltAddress, with the frame
// interrupt's flag up, page $02 of RAM filled with $E0 and joypad 1 holding A; returns OAM.
struct SpriteDmaResult {
    std::array<uint8_t, 256> oam;
    bool frameFlagAfter;
    uint8_t busAfter;
};

SpriteDmaResult SpriteDmaHalting(uint8_t page, uint16_t haltAddress)
{
    CAccurateBusRig rig;
    CAccurateBus& bus = rig.Bus();
    rig.Pad1().SetPadButtons(0x01);
    bus.Write(0x4016, 1);
    bus.Write(0x4016, 0);
    for (int i = 0; i < 256; ++i) {
        bus.Ram()[0x200 + i] = 0xE0;
    }
    rig.ReadUntil(30000);
    bus.Write(0x2003, 0x00);
    bus.Write(0x4014, page);
    bus.Read(haltAddress);
    SpriteDmaResult result{};
    result.busAfter = bus.Read(NOTHING);
    result.frameFlagAfter = (bus.Read(0x4015) & 0x40) != 0;
    for (int i = 0; i < 256; ++i) {
        bus.Write(0x2003, static_cast<uint8_t>(i));
        result.oam[i] = bus.Read(0x2004);
    }
    return result;
}

// The registers at $4000-$401F answer a DMA only while the CPU's halted read is there.
TEST(AccurateDmaRegisters, SpriteDmaFromTheRegisterPageReadsOpenBusWhileTheCpuIsElsewhere)
{
    const SpriteDmaResult result = SpriteDmaHalting(0x40, NOTHING);
    EXPECT_TRUE(result.frameFlagAfter) << "$4015 was not read";
    // $4014 = $40 stays on the bus through the halted open-bus read and the gets, and each
    // put drives it again.
    EXPECT_EQ(result.oam[0x15], 0x40);
    EXPECT_EQ(result.oam[0x16], 0x40);
}

TEST(AccurateDmaRegisters, WhileTheCpuReadsARegisterEveryThirtyTwoBytesMeetOne)
{
    const SpriteDmaResult result = SpriteDmaHalting(0x02, 0x4000);
    EXPECT_FALSE(result.frameFlagAfter) << "$4015 was read";
    EXPECT_EQ(result.oam[0x14], 0xE0);
    EXPECT_EQ(result.oam[0x15] & 0x40, 0x40) << "the status with the frame flag";
    EXPECT_EQ(result.oam[0x16], 0xE1) << "RAM's bits 5-7 and joypad 1's A";
    EXPECT_EQ(result.oam[0x36], 0xE0) << "a second read: button B";
    EXPECT_EQ(result.busAfter, 0xE0) << "the last put drives the bus";
}

}  // namespace

// Shifts out the power-on register and the 1s behind it, then writes 1 and 0 to $4016 on two
// cycles in a row, the first one a get cycle (odd, as the audio unit counts) or a put cycle.
// The output latch takes $4016 as the CPU goes from a get cycle to a put cycle, so only the
// first pair is seen as a strobe: the next read gives button A (not pressed) instead of a 1.
uint8_t ReadAfterQuickStrobe(bool firstOnGetCycle)
{
    CAccurateBusRig rig;
    CAccurateBus& bus = rig.Bus();
    for (int i = 0; i < 9; ++i) {
        bus.Read(0x4016);
        bus.Read(0x0000);  // reads of a port in consecutive cycles would be one read
    }
    if (((bus.Cycles() & 1) != 0) != firstOnGetCycle) {
        bus.Read(0x0000);
    }
    bus.Write(0x4016, 1);
    bus.Write(0x4016, 0);
    bus.Read(0x0000);
    return bus.Read(0x4016) & 1;
}

TEST(AccurateControllerPort, StrobeTakesEffectFromAGetCycleToAPutCycle)
{
    EXPECT_EQ(ReadAfterQuickStrobe(true), 0) << "strobed: button A, not pressed";
    EXPECT_EQ(ReadAfterQuickStrobe(false), 1) << "not strobed: the register goes on shifting 1s";
}
