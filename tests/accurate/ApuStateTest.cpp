#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AccurateBusRig.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

constexpr uint64_t CARTRIDGE = 0x1234;

std::vector<uint8_t> Save(CAccurateMachine& machine)
{
    CStateWriter writer(CARTRIDGE);
    machine.SaveState(writer);
    return writer.Finish();
}

bool Load(CAccurateMachine& machine, const std::vector<uint8_t>& bytes, std::string& error)
{
    CStateReader reader;
    if (!reader.Open(bytes, CARTRIDGE, error)) {
        return false;
    }
    auto staged = std::make_unique<CAccurateMachine::CStaged>();
    if (!machine.ReadState(reader, *staged)) {
        error = reader.Error();
        return false;
    }
    machine.ApplyState(*staged);
    return true;
}

// $4015 read each cycle, with the cycles each read took and the IRQ line after it.
std::vector<int64_t> Trace(CAccurateBusRig& rig, int reads)
{
    std::vector<int64_t> trace;
    for (int i = 0; i < reads; ++i) {
        const uint8_t status = rig.Bus().Read(0x4015);
        trace.push_back(rig.Cycles() * 1024 + status * 2 + (rig.Bus().IrqLine() ? 1 : 0));
    }
    return trace;
}

// Saved with a sample playing (its IRQ due), the frame interrupt's flag up and a $4017 write
// still waiting to take effect, a loaded machine goes on exactly as the saved one.
TEST(AccurateApuState, LoadedMachineGoesOnAsTheSavedOne)
{
    CAccurateBusRig saved;
    CAccurateBus& bus = saved.Bus();
    bus.Write(0x4010, 0x8F);
    bus.Write(0x4013, 0x01);
    bus.Write(0x4015, 0x1F);
    saved.ReadUntil(29828 + 100);
    ASSERT_TRUE(bus.IrqLine());
    // A note of two half frames, ended by the five-step sequence's second half frame.
    bus.Write(0x4003, 0x18);
    bus.Write(0x4017, 0x80);
    const std::vector<uint8_t> bytes = Save(saved.Machine());

    CAccurateBusRig loaded;
    std::string error;
    ASSERT_TRUE(Load(loaded.Machine(), bytes, error)) << error;
    EXPECT_EQ(Trace(loaded, 16000), Trace(saved, 16000));
}

// RAM read each cycle, with the cycles each read took and the IRQ line after it.
std::vector<int64_t> IdleTrace(CAccurateBusRig& rig, int reads)
{
    std::vector<int64_t> trace;
    for (int i = 0; i < reads; ++i) {
        rig.Bus().Read(CAccurateBusRig::RAM);
        trace.push_back(rig.Cycles() * 2 + (rig.Bus().IrqLine() ? 1 : 0));
    }
    return trace;
}

void ExpectLoadedGoesOnAsSaved(CAccurateBusRig& saved)
{
    const std::vector<uint8_t> bytes = Save(saved.Machine());
    CAccurateBusRig loaded;
    std::string error;
    ASSERT_TRUE(Load(loaded.Machine(), bytes, error)) << error;
    EXPECT_EQ(IdleTrace(loaded, 2000), IdleTrace(saved, 2000));
}

// Saved between a $4015 access and its effect a cycle or two later (the frame interrupt's
// clear, a sample DMA cut short), a loaded machine goes on exactly as the saved one.
TEST(AccurateApuState, LoadedMachineKeepsAStatusAccessStillToTakeEffect)
{
    {
        SCOPED_TRACE("frame interrupt clear");
        CAccurateBusRig saved;
        saved.ReadUntil(29828 + 101);
        ASSERT_TRUE(saved.Bus().IrqLine());
        saved.Bus().Read(0x4015);  // in a get cycle: the clear comes two cycles on
        ExpectLoadedGoesOnAsSaved(saved);
    }
    {
        SCOPED_TRACE("sample DMA cut short");
        CAccurateBusRig saved;
        CAccurateBus& bus = saved.Bus();
        bus.Write(0x4017, 0x40);
        bus.Write(0x4010, 0x4F);
        bus.Write(0x4015, 0x10);
        saved.ReadUntil(saved.Cycles() + 20);
        const int64_t request = saved.Apu().NextEventCycle();
        saved.ReadUntil(request + (request & 1) - 2);
        bus.Write(0x4015, 0x00);
        ExpectLoadedGoesOnAsSaved(saved);
    }
}

}  // namespace
