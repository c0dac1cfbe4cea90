#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccurateBusRig.h"

namespace {

constexpr uint16_t STATUS = 0x4015;
constexpr uint16_t JOYPAD1 = 0x4016;
// The picture unit ignores its address writes for about a frame after power-on.
constexpr int64_t PPU_WARM_UP = 2 * 29781;

// Starts a long sample at the highest rate (432 cycles a byte) unless told, frame interrupt
// off; returns the cycle of the $4015 write that starts it.
int64_t StartSample(CAccurateBusRig& rig, uint8_t flags = 0x00, uint8_t length = 0xFF, uint8_t rate = 0x0F)
{
    rig.Bus().Write(0x4017, 0x40);
    rig.Bus().Write(0x4010, static_cast<uint8_t>(flags | rate));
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

struct OverlapCase {
    std::string name;
    // The sample DMA's halt, in cycles after the sprite DMA's halt.
    int64_t offset;
    int64_t cost;
};

class SampleDuringSpriteDmaTest : public testing::TestWithParam<OverlapCase> {};

// The sample DMA's halt and dummy cycles pass within sprite DMA; its get displaces a sprite
// get, which costs the sprite DMA an alignment cycle. Near the sprite DMA's end its own
// dummy and alignment cycles show again.
TEST_P(SampleDuringSpriteDmaTest, SampleByteCostsTheDocumentedCycles)
{
    CAccurateBusRig playing;
    StartSample(playing, 0x00, 0xFF, 0x0E);  // 576 cycles a byte: one falls in the sprite DMA
    const int64_t halt = NextHaltCycle(playing);
    // The sprite DMA halts on a put cycle: 513 cycles alone.
    const int64_t spriteHalt = halt - GetParam().offset;
    ASSERT_EQ((spriteHalt - halt) & 1, 0);
    CAccurateBusRig silent;
    int64_t cycles[2] = {};
    for (CAccurateBusRig* rig : {&playing, &silent}) {
        rig->ReadUntil(spriteHalt - 1);
        rig->Bus().Write(0x4014, 0x02);
        cycles[rig == &silent] = rig->CyclesOfRead(CAccurateBusRig::RAM) - 1;
    }
    EXPECT_EQ(cycles[1], 513);
    EXPECT_EQ(cycles[0] - cycles[1], GetParam().cost);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleDuringSpriteDmaTest,
                         testing::Values(OverlapCase{"AtTheSpriteHalt", 0, 2}, OverlapCase{"Midway", 200, 2},
                                         OverlapCase{"AtTheSecondLastPut", 510, 1},
                                         OverlapCase{"AtTheLastPut", 512, 3}),
                         [](const testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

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

// A stalled $4016 read whose sample byte sits at an address ending in $16 keeps joypad 1's
// output enable asserted from the halt through the get to the CPU's own read: one read, so
// the CPU sees A; at other addresses the get breaks it and the CPU's read clocks again.
TEST(SampleDma, GetAtAJoypadMirrorContinuesAStalledJoypadRead)
{
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        CAccurateBusRig rig;
        rig.Pad1().SetPadButtons(0x02);  // B only
        rig.Bus().Write(JOYPAD1, 1);
        rig.Bus().Write(JOYPAD1, 0);
        StartSample(rig);
        const uint16_t wanted = mirror ? 0x16 : 0x15;
        int64_t request = 0;
        for (;;) {
            rig.ReadUntil(rig.Cycles() + 1);
            request = rig.Apu().NextEventCycle();
            if ((rig.Apu().DmaAddress() & 0x1F) == wanted && request - rig.Cycles() > 30) {
                break;
            }
        }
        rig.ReadUntil(request + (request & 1));
        EXPECT_EQ(rig.Bus().Read(JOYPAD1) & 0x01, mirror ? 0 : 1);
        rig.Bus().Read(CAccurateBusRig::RAM);
        EXPECT_EQ(rig.Bus().Read(JOYPAD1) & 0x01, mirror ? 1 : 0);
    }
}

// The halt, dummy and alignment cycles each read $2007 again: a stalled read lands three
// bytes further on.
TEST(SampleDma, StalledPpuDataReadReadsOncePerHaltedCycle)
{
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled);
        CAccurateBusRig rig;
        CAccurateBus& bus = rig.Bus();
        rig.ReadUntil(PPU_WARM_UP);
        bus.Write(0x2006, 0x24);
        bus.Write(0x2006, 0x00);
        for (uint8_t value : {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}) {
            bus.Write(0x2007, value);
        }
        bus.Write(0x2006, 0x24);
        bus.Write(0x2006, 0x00);
        StartSample(rig);
        const int64_t halt = NextHaltCycle(rig);
        rig.ReadUntil(stalled ? halt : halt - 10);
        bus.Read(0x2007);  // the read buffer's old byte
        EXPECT_EQ(bus.Read(0x2007), stalled ? 0xA4 : 0xA1);
    }
}

// A write cycle cannot be halted: the DMA waits for the next read, and $2007 written in
// the cycle the DMA first tried is written once.
TEST(SampleDma, PpuDataWriteIsNotRepeated)
{
    CAccurateBusRig rig;
    CAccurateBus& bus = rig.Bus();
    rig.ReadUntil(PPU_WARM_UP);
    bus.Write(0x2006, 0x24);
    bus.Write(0x2006, 0x00);
    StartSample(rig);
    const int64_t halt = NextHaltCycle(rig);
    rig.ReadUntil(halt);
    bus.Write(0x2007, 0x5A);
    EXPECT_EQ(rig.CyclesOfRead(CAccurateBusRig::RAM), 1 + 3);
    bus.Write(0x2007, 0x5B);
    bus.Write(0x2006, 0x24);
    bus.Write(0x2006, 0x00);
    bus.Read(0x2007);
    EXPECT_EQ(bus.Read(0x2007), 0x5A);
    EXPECT_EQ(bus.Read(0x2007), 0x5B);
}

struct AbortCase {
    std::string name;
    // The $4015 write that stops the sample, in cycles before the DMA's first halt attempt.
    int64_t lead;
    int64_t stall;
};

class SampleDmaAbortTest : public testing::TestWithParam<AbortCase> {};

// $4015 takes the request back on the get cycle of the second APU cycle after the write: a
// DMA halted before then stops there, unless that cycle is its get.
TEST_P(SampleDmaAbortTest, StoppingTheChannelCutsTheDmaShort)
{
    CAccurateBusRig rig;
    StartSample(rig);
    const int64_t halt = NextHaltCycle(rig);
    rig.ReadUntil(halt - GetParam().lead);
    rig.Bus().Write(STATUS, 0x00);
    rig.ReadUntil(halt);
    EXPECT_EQ(rig.CyclesOfRead(CAccurateBusRig::RAM), 1 + GetParam().stall);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleDmaAbortTest,
                         testing::Values(AbortCase{"OneCycleBefore", 1, 4}, AbortCase{"TwoCyclesBefore", 2, 1},
                                         AbortCase{"ThreeCyclesBefore", 3, 1},
                                         AbortCase{"FourCyclesBefore", 4, 0}),
                         [](const testing::TestParamInfo<AbortCase>& info) { return info.param.name; });

// A sample switched off with its last byte still in the buffer and switched on again just
// before the buffer empties: the byte it then asks for waits until the DMA unit sees the
// channel on, the get cycle of the second APU cycle after the write, and takes 3 cycles.
TEST(SampleDma, ByteAskedForBeforeTheSwitchOnArrivesWaitsForIt)
{
    for (const int64_t lead : {1, 2, 3}) {
        SCOPED_TRACE(lead);
        CAccurateBusRig rig;
        StartSample(rig);
        rig.ReadUntil(rig.Cycles() + 20);
        const int64_t request = rig.Apu().NextEventCycle();
        rig.ReadUntil(request - 40);
        rig.Bus().Write(STATUS, 0x00);
        rig.ReadUntil(request - lead);
        const int64_t write = rig.Cycles();
        rig.Bus().Write(STATUS, 0x10);
        const int64_t seen = ((write - 1) | 1) + 4;
        while (rig.Cycles() < seen) {
            ASSERT_EQ(rig.CyclesOfRead(CAccurateBusRig::RAM), 1);
        }
        EXPECT_EQ(rig.CyclesOfRead(CAccurateBusRig::RAM), 1 + 3);
    }
}

// $4015 bit 5 is the CPU's internal data bus, which the DMA's cycles do not reach: a status
// read that a DMA held still shows the CPU's previous access, not the sample byte.
TEST(SampleDma, HeldStatusReadKeepsTheCpusOwnBit5)
{
    CAccurateBusRig rig;
    StartSample(rig);
    const int64_t halt = NextHaltCycle(rig);
    rig.ReadUntil(halt - 1);
    rig.Bus().Write(CAccurateBusRig::RAM, 0x20);
    EXPECT_EQ(rig.Bus().Read(STATUS) & 0x20, 0x20);
    EXPECT_EQ(rig.Bus().Read(0x5000), 0x00) << "the sample byte stays on the external bus";
}

// The cycles the CPU loses over the 40 reads after a $4015 write, made `phase` cycles into a
// sweep, that starts a one-byte sample (looping or not) while the channel is idle.
int64_t StallAfterOneByteStart(int64_t phase, bool loop)
{
    CAccurateBusRig rig;
    rig.Bus().Write(0x4017, 0x40);
    rig.Bus().Write(0x4010, loop ? 0x4F : 0x0F);
    rig.Bus().Write(0x4013, 0x00);
    rig.ReadUntil(1000 + phase);
    rig.Bus().Write(STATUS, 0x10);
    const int64_t start = rig.Cycles();
    for (int i = 0; i < 40; ++i) {
        rig.Bus().Read(CAccurateBusRig::RAM);
    }
    return rig.Cycles() - start - 40;
}

// When the one byte leaves the buffer in the APU cycle right after its get, a looping sample
// fetches it again at once, and a sample that ends asks for a byte all the same and takes
// the request back: the DMA halts the CPU for one cycle only. Later, the ended sample asks
// for nothing.
TEST(SampleDma, LastByteLeavingTheBufferAtOnceCostsOneHaltedCycle)
{
    std::vector<int64_t> looping;
    std::vector<int64_t> ending;
    for (int64_t phase = 0; phase < 432; ++phase) {
        looping.push_back(StallAfterOneByteStart(phase, true));
        ending.push_back(StallAfterOneByteStart(phase, false));
    }
    int oneCycleDmas = 0;
    for (size_t i = 0; i < looping.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ending[i] == 3 || ending[i] == 4);
        if (ending[i] == 4) {
            ++oneCycleDmas;
            // The looping sample's reload follows its load in the same phases, and soonest:
            // a write two cycles later leaves it none.
            EXPECT_EQ(looping[i], 3 + 4);
            EXPECT_EQ(looping[(i + 2) % looping.size()], 3);
        }
    }
    EXPECT_EQ(oneCycleDmas, 2);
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
