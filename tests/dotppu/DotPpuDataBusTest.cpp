#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DotPpuRig.h"
#include "state/CStateReader.h"

namespace {

constexpr int LINE = 1;
// A $2007 read's own memory access comes this many dots after the read.
constexpr int ACCESS_DELAY = 4;

// Reads $2007 so that its memory access comes as dot `accessDot` of LINE would start.
void ReadDataForAccessAt(CDotPpuRig& rig, int accessDot)
{
    const int readDot = accessDot - ACCESS_DELAY;
    if (readDot < 0) {
        rig.RunToPosition(LINE - 1, readDot + CDotPpu::LINE_DOTS);
    } else {
        rig.RunToPosition(LINE, readDot);
    }
    rig.Read(0x2007);
}

// The read buffer, read back once the access is past.
uint8_t BufferAfterAccess(CDotPpuRig& rig)
{
    rig.m_ppu.RunTo(rig.m_ppu.Dot() + ACCESS_DELAY + 2);
    return rig.Read(0x2007);
}

// Every byte the fetches can read tells where it came from: name table 0's top row holds tiles
// 1-32, name table 1's $C0-$DF, the attribute bytes $A0 on; tile t's planes are $20+t and
// $60+t, and the empty sprite slots' tile $FF has $EE and $DD. OAM is all $FF (no sprite in
// range), the scroll at 0, background and sprites shown from the pre-render line on.
void RenderMarkedMemory(CDotPpuRig& rig)
{
    for (int x = 0; x < 32; ++x) {
        rig.m_nameTables[x] = static_cast<uint8_t>(x + 1);
        rig.m_nameTables[0x400 + x] = static_cast<uint8_t>(0xC0 + x);
        rig.SetTile(0, x + 1, static_cast<uint8_t>(0x21 + x), static_cast<uint8_t>(0x61 + x));
    }
    for (int i = 0; i < 64; ++i) {
        rig.m_nameTables[0x3C0 + i] = static_cast<uint8_t>(0xA0 + i);
    }
    rig.SetTile(0, 0xFF, 0xEE, 0xDD);
    rig.Warm();
    rig.Write(0x2003, 0);
    for (int i = 0; i < 256; ++i) {
        rig.Write(0x2004, 0xFF);
    }
    rig.SetAddress(0);
    rig.Write(0x2001, 0x1E);
}

struct AccessCase {
    const char* name;
    int accessDot;
    uint8_t buffer;
};

class DataReadWhileRenderingTest : public ::testing::TestWithParam<AccessCase> {};

// With rendering on, the read's own access meets a fetch's read of the same dot: the buffer
// takes that fetch's byte, not the byte at v. Line 1 starts on tile column 2 (0 and 1 were
// fetched ahead) with fine y 1, the next line's prefetch from column 0 with fine y 2.
TEST_P(DataReadWhileRenderingTest, BufferTakesTheFetchOfTheAccessDot)
{
    CDotPpuRig rig;
    RenderMarkedMemory(rig);
    ReadDataForAccessAt(rig, GetParam().accessDot);
    EXPECT_EQ(BufferAfterAccess(rig), GetParam().buffer);
}

INSTANTIATE_TEST_SUITE_P(
    DotPpuDataBus, DataReadWhileRenderingTest,
    ::testing::Values(
        // Column 2's name byte, from v before the read steps it (the read came before dot 1).
        AccessCase{"NameByteOfColumn2", 2, 0x03},
        AccessCase{"PatternLowOfTile3", 6, 0x23},
        AccessCase{"PatternHighOfTile3", 8, 0x63},
        // The attribute byte as read, not the quadrant's two bits.
        AccessCase{"AttributeOfColumn4", 20, 0xA1},
        // The sprite fetches' first unused name-table read comes from v before the horizontal
        // copy (column 2 of the other name table after 32 steps), the second after it.
        AccessCase{"SpriteNameReadBeforeTheCopy", 258, 0xC2},
        AccessCase{"SpriteNameReadAfterTheCopy", 260, 0x01},
        AccessCase{"EmptySpriteSlotPatternLow", 262, 0xEE},
        AccessCase{"EmptySpriteSlotPatternHigh", 312, 0xDD},
        AccessCase{"PrefetchNameByteOfColumn1", 330, 0x02},
        AccessCase{"PrefetchPatternLowOfTile2", 334, 0x22},
        // The line's two closing name-table reads, of the column after the prefetched two.
        AccessCase{"ClosingNameRead", 338, 0x03},
        AccessCase{"SecondClosingNameRead", 340, 0x03}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; });

// A read whose access meets an address dot: the data bus still carries the byte the dot
// before read, and the external latch keeps it as the low byte of the dot's address. Here the
// access meets the address of column 2's low plane ($0031): the attribute byte $A0 read just
// before makes it $00A0, and the low plane comes from there.
TEST(DotPpuDataBus, ReadAtAnAddressDotLatchesTheDataBusAsTheFetchsLowByte)
{
    CDotPpuRig rig;
    rig.m_nameTables[2] = 3;
    rig.m_nameTables[0x3C0] = 0xA0;
    rig.m_patterns[0x00A0] = 0xFF;
    rig.Warm();
    rig.WritePalette(0, 0x0F);
    rig.WritePalette(1, 0x21);
    rig.SetAddress(0);
    rig.Write(0x2001, 0x0A);
    ReadDataForAccessAt(rig, 5);
    EXPECT_EQ(BufferAfterAccess(rig), 0xFF) << "the read itself came from $00A0";
    rig.RunToPosition(LINE + 2, 0);
    for (int x = 16; x < 24; ++x) {
        EXPECT_EQ(rig.Pixel(x, LINE), 0x21) << "column 2 drawn with the unintended low plane, x " << x;
    }
    EXPECT_EQ(rig.Pixel(24, LINE), 0x0F) << "column 3 fetched as usual";
    EXPECT_EQ(rig.Pixel(16, LINE + 1), 0x0F) << "the next line fetched as usual";
}

// Rendering switched off before the access comes: nothing else holds the bus, so the access
// reads at v as the read found it: fine y 1 and column 14 after twelve steps on the line, $100E.
TEST(DotPpuDataBus, RenderingOffBeforeTheAccessReadsAtV)
{
    CDotPpuRig rig;
    RenderMarkedMemory(rig);
    rig.m_patterns[0x100E] = 0x5E;
    rig.RunToPosition(LINE, 100);
    rig.Write(0x2001, 0x00);
    rig.Read(0x2007);
    EXPECT_EQ(BufferAfterAccess(rig), 0x5E);
}

// A state saved between the read and its access carries the access on.
TEST(DotPpuDataBus, StateKeepsAnAccessOnItsWay)
{
    CDotPpuRig saved;
    RenderMarkedMemory(saved);
    ReadDataForAccessAt(saved, 20);
    CDotPpuRig loaded;
    loaded.m_nameTables = saved.m_nameTables;
    loaded.m_patterns = saved.m_patterns;
    const std::vector<uint8_t> bytes = saved.State();
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 0, error)) << error;
    ASSERT_TRUE(loaded.m_ppu.LoadState(reader)) << reader.Error();
    EXPECT_EQ(BufferAfterAccess(loaded), 0xA1);
}

}  // namespace
