#include <gtest/gtest.h>

#include <string>

#include "AccurateBusRig.h"

namespace {

constexpr uint16_t STATUS = 0x4015;
constexpr uint16_t JOYPAD1 = 0x4016;
// The picture unit ignores its address writes for about a frame after power-on.
constexpr int64_t PPU_WARM_UP = 2 * 29781;

// Starts a long sample at the highest rate (432 cycles a byte), frame interrupt off; returns
// the cycle of the $4015 write that starts it.
int64_t StartSample(CAccurateBusRig& rig, uint8_t flags = 0x00, uint8_t length = 0xFF)
{
    rig.Bus().Write(0x4017, 0x40);
    rig.Bus().Write(0x4010, static_cast<uint8_t>(flags | 0x0F));
    rig.Bus().Write(0x4012, 0x00);
    rig.Bus().Write(0x4013, length);
    const int64_t cycle = rig.Cycles();
    rig.Bus().Write(STATUS, 0x10);
    return cycle;
}

// The first cycle on which the next byte's DMA tries to halt the CPU: a put cycle (even, as the
// unit counts) from the moment the byte is asked for.
int64_t NextHaltCycle(CAccurateBusRig& rig)
{
    rig.ReadUntil(rig.Cycles() + 20);  // past the first byte's DMA
    const int64_t request = rig.Apu().NextEventCycle();
    return request + (request & 1);
}

TEST(SampleDma, FirstByteAfterTheStatusWriteStallsThreeCycles)
{
    for (int parity = 0; parity < 2; ++parity) {
        SCOPED_TRACE(parity);
        CAccurateBusRig rig;
        rig.ReadUntil(200 + parity);
        StartSample(rig);
        const int64_t start = rig.Cycles();
        for (int i = 0; i < 10; ++i) {
            rig.Bus().Read(CAccurateBusRig::RAM);
        }
        EXPECT_EQ(rig.Cycles() - start, 10 + 3);
    }
}

struct StallCase {
    std::string name;
    int writes;
    int64_t stall;
};

class SampleDmaStallTest : public testing::TestWithParam<StallCase> {};

// The halt waits out the CPU's writes; landing on a get cycle then saves the alignment cycle.
TEST_P(SampleDmaStallTest, ReloadStallsTheNextReadByTheDocumentedCycles)
{
    CAccurateBusRig rig;
    StartSample(rig);
    const int64_t halt = NextHaltCycle(rig);
    rig.ReadUntil(halt);
    ASSERT_EQ(rig.Cycles(), halt);
    for (int i = 0; i < GetParam().writes; ++i) {
        rig.Bus().Write(CAccurateBusRig::RAM, 0);
    }
    EXPECT_EQ(rig.CyclesOfRead(CAccurateBusRig::RAM), 1 + GetParam().stall);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleDmaStallTest,
                         testing::Values(StallCase{"OnARead", 0, 4}, StallCase{"AfterOneWrite", 1, 3},
                                         StallCase{"AfterTwoWrites", 2, 4}, StallCase{"AfterThreeWrites", 3, 3}),
                         [](const testing::TestParamInfo<StallCase>& info) { return info.param.name; });

TEST(SampleDma, ByteDueDuringSpriteDmaCostsTwoCycles)
{
    CAccurateBusRig playing;
    StartSample(playing);
    const int64_t spriteDmaAt = NextHaltCycle(playing) - 100;
    CAccurateBusRig silent;
    int64_t cost[2] = {};
    for (CAccurateBusRig* rig : {&playing, &silent}) {
        rig->ReadUntil(spriteDmaAt);
        rig->Bus().Write(0x4014, 0x02);
        cost[rig == &silent] = rig->CyclesOfRead(CAccurateBusRig::RAM);
    }
    EXPECT_EQ(cost[0] - cost[1], 2);
}

TEST(SampleDma, StalledControllerReadClocksTheShiftRegisterTwice)
{
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled);
        CAccurateBusRig rig;
        rig.Pad1().SetPadButtons(0x02);  // B only
        rig.Bus().Write(JOYPAD1, 1);
        rig.Bus().Write(JOYPAD1, 0);
        StartSample(rig);
        const int64_t halt = NextHaltCycle(rig);
        rig.ReadUntil(stalled ? halt : halt - 10);
        // A stalled read loses A and reads B.
        EXPECT_EQ(rig.Bus().Read(JOYPAD1) & 0x01, stalled ? 1 : 0);
    }
}

TEST(SampleDma, StalledPpuDataReadAdvancesTheAddressTwice)
{
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled);
        CAccurateBusRig rig;
        CAccurateBus& bus = rig.Bus();
        rig.ReadUntil(PPU_WARM_UP);
        bus.Write(0x2006, 0x24);
        bus.Write(0x2006, 0x00);
        for (uint8_t value : {0xA1, 0xA2, 0xA3}) {
            bus.Write(0x2007, value);
        }
        bus.Write(0x2006, 0x24);
        bus.Write(0x2006, 0x00);
        StartSample(rig);
        const int64_t halt = NextHaltCycle(rig);
        rig.ReadUntil(stalled ? halt : halt - 10);
        bus.Read(0x2007);  // the read buffer's old byte
        EXPECT_EQ(bus.Read(0x2007), stalled ? 0xA2 : 0xA1);
    }
}

struct IrqCase {
    std::string name;
    uint8_t flags;
    bool irq;
};

class SampleIrqTest : public testing::TestWithParam<IrqCase> {};

TEST_P(SampleIrqTest, EndOfSampleRaisesTheIrqWhenEnabledAndNotLooping)
{
    CAccurateBusRig rig;
    StartSample(rig, GetParam().flags, 0x00);  // one byte
    rig.ReadUntil(rig.Cycles() + 2000);
    EXPECT_EQ(rig.Bus().IrqLine(), GetParam().irq);
    // Reading $4015 shows the flag and keeps it; writing $4015 clears it.
    EXPECT_EQ((rig.Bus().Read(STATUS) & 0x80) != 0, GetParam().irq);
    EXPECT_EQ(rig.Bus().IrqLine(), GetParam().irq);
    rig.Bus().Write(STATUS, 0x00);
    EXPECT_FALSE(rig.Bus().IrqLine());
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleIrqTest,
                         testing::Values(IrqCase{"IrqEnabled", 0x80, true}, IrqCase{"IrqDisabled", 0x00, false},
                                         IrqCase{"Looping", 0xC0, false}),
                         [](const testing::TestParamInfo<IrqCase>& info) { return info.param.name; });

}  // namespace
