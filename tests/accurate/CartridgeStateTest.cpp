#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AccurateBusRig.h"
#include "MachineStates.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

void WriteVideo(CAccurateBus& bus, uint16_t address, uint8_t value)
{
    bus.Write(0x2006, static_cast<uint8_t>(address >> 8));
    bus.Write(0x2006, static_cast<uint8_t>(address));
    bus.Write(0x2007, value);
}

TEST(CartridgeState, FourScreenNameTablesAreKept)
{
    CAccurateBusRig rig(0x08);
    rig.ReadUntil(2 * 29781);
    WriteVideo(rig.Bus(), 0x2C00, 0x5A);
    WriteVideo(rig.Bus(), 0x2400, 0x24);
    ASSERT_EQ(rig.Machine().PeekNameTable(0x2C00), 0x5A);
    const std::vector<uint8_t> state = Save(rig.Machine());
    WriteVideo(rig.Bus(), 0x2C00, 0);
    WriteVideo(rig.Bus(), 0x2400, 0);
    Load(rig.Machine(), state);
    EXPECT_EQ(rig.Machine().PeekNameTable(0x2C00), 0x5A);
    EXPECT_EQ(rig.Machine().PeekNameTable(0x2400), 0x24);
}

TEST(CartridgeState, TheBoardsRegistersAndRamComeBack)
{
    // MMC3: PRG RAM and bank registers.
    CAccurateBusRig rig(0x40);
    rig.ReadUntil(2 * 29781);
    CAccurateBus& bus = rig.Bus();
    bus.Write(0x6000, 0x99);
    bus.Write(0xA000, 1);
    const std::vector<uint8_t> state = Save(rig.Machine());
    bus.Write(0x6000, 0);
    bus.Write(0xA000, 0);
    bus.Write(0xA001, 0);
    Load(rig.Machine(), state);
    EXPECT_EQ(rig.Machine().Peek(0x6000), 0x99);
    // Horizontal mirroring again: $2400 is $2000.
    WriteVideo(bus, 0x2000, 0x31);
    EXPECT_EQ(rig.Machine().PeekNameTable(0x2400), 0x31);
}

}  // namespace
