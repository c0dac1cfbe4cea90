#include <gtest/gtest.h>

#include "DotPpuRig.h"

namespace {

uint8_t ReadPalette(CDotPpuRig& rig, uint16_t address)
{
    rig.SetAddress(address);
    return rig.Read(0x2007) & 0x3F;
}

// Past the first pre-render line, a black backdrop, `colour` at palette entry `entry`, v at 0
// and the background shown.
void ShowBackground(CDotPpuRig& rig, int entry, uint8_t colour)
{
    rig.Warm();
    rig.WritePalette(0, 0x0F);
    rig.WritePalette(entry, colour);
    rig.SetAddress(0);
    rig.Write(0x2001, 0x0A);
}

TEST(DotPpuRegisters, SpriteBackdropEntriesMirrorTheBackgroundOnes)
{
    CDotPpuRig rig;
    rig.Warm();
    const struct {
        uint16_t written;
        uint16_t mirror;
    } pairs[] = {{0x3F10, 0x3F00}, {0x3F04, 0x3F14}, {0x3F18, 0x3F08}, {0x3F0C, 0x3F1C}, {0x3FF0, 0x3F00}};
    uint8_t colour = 0x11;
    for (const auto& p : pairs) {
        rig.WritePalette(p.written - 0x3F00, colour);
        EXPECT_EQ(ReadPalette(rig, p.mirror), colour) << std::hex << p.written;
        ++colour;
    }
    // Other sprite entries are their own.
    rig.WritePalette(0x01, 0x05);
    rig.WritePalette(0x11, 0x06);
    EXPECT_EQ(ReadPalette(rig, 0x3F01), 0x05);
    EXPECT_EQ(ReadPalette(rig, 0x3F11), 0x06);
    // The picture's backdrop is the shared entry.
    rig.WritePalette(0x10, 0x2C);
    rig.SetAddress(0);
    rig.RunToPosition(1, 0);
    EXPECT_EQ(rig.Pixel(5, 0), 0x2C);
}

// Shifting brings 1s into the high pattern plane's register and 0s into the low one's: with
// rendering off over dots 128-130 (so no reload at 129), the 1s shifted in since the reload at
// 121 reach the picture after the next reload, as colour 2 over an empty name table.
TEST(DotPpuRegisters, SkippedReloadShowsTheShiftRegistersSerialInput)
{
    CDotPpuRig rig;
    ShowBackground(rig, 2, 0x27);
    rig.RunToPosition(10, 126);
    rig.Write(0x2001, 0x00);
    rig.m_ppu.RunTo(rig.m_ppu.Dot() + 3);
    rig.Write(0x2001, 0x0A);
    rig.RunToPosition(11, 0);
    for (int x = 120; x < 150; ++x) {
        EXPECT_EQ(rig.Pixel(x, 10), x >= 139 && x <= 143 ? 0x27 : 0x0F) << x;
    }
    EXPECT_EQ(rig.Pixel(137, 9), 0x0F);
}

// The shifters load a tile's fetched bytes as the dot before a reload ends (dots 120, 128,
// 136, ...): a reload at the dot rendering comes back on is skipped, since the dot before did
// not render, and one at the dot rendering goes off still happens. Rendering off for 18 dots
// (two CPU cycles between the writes) shows the 1s brought in around the skipped reloads only
// where it is off over dot 136 and on again at 137, or off from 120.
TEST(DotPpuRegisters, ReloadBelongsToTheDotBefore)
{
    const struct {
        int offDot;
        int firstLit;  // -1: no pixel lit
    } cases[] = {{118, -1}, {119, 146}, {120, 146}, {121, -1}, {127, 154}, {129, -1}};
    for (const auto& c : cases) {
        CDotPpuRig rig;
        ShowBackground(rig, 2, 0x27);
        rig.RunToPosition(10, c.offDot - 2);
        rig.Write(0x2001, 0x00);
        rig.m_ppu.RunTo(rig.m_ppu.Dot() + 18);
        rig.Write(0x2001, 0x0A);
        rig.RunToPosition(11, 0);
        for (int x = 100; x < 180; ++x) {
            const bool lit = c.firstLit >= 0 && x >= c.firstLit && x < c.firstLit + 6;
            EXPECT_EQ(rig.Pixel(x, 10), lit ? 0x27 : 0x0F) << "off from " << c.offDot << ", x " << x;
        }
    }
}

// Palette RAM is not cleared at power-on; the reset that follows leaves it alone too.
TEST(DotPpuRegisters, PaletteHoldsItsPowerOnContents)
{
    CDotPpuRig rig;
    rig.Warm();
    const struct {
        uint16_t address;
        uint8_t colour;
    } entries[] = {{0x3F00, 0x00}, {0x3F02, 0x28}, {0x3F0B, 0x20}, {0x3F16, 0x21}, {0x3F1D, 0x10}, {0x3F1C, 0x00}};
    for (const auto& entry : entries) {
        EXPECT_EQ(ReadPalette(rig, entry.address), entry.colour) << std::hex << entry.address;
    }
    rig.WritePalette(0x02, 0x11);
    rig.m_ppu.Reset();
    rig.Warm();
    EXPECT_EQ(ReadPalette(rig, 0x3F02), 0x11);
}

TEST(DotPpuRegisters, GreyscaleMasksPaletteReadsButNotTheStoredColour)
{
    CDotPpuRig rig;
    rig.Warm();
    rig.WritePalette(0x07, 0x2A);
    rig.Write(0x2001, 0x01);
    EXPECT_EQ(ReadPalette(rig, 0x3F07), 0x20);
    // A write under greyscale keeps its low bits.
    rig.WritePalette(0x08, 0x17);
    rig.Write(0x2001, 0x00);
    EXPECT_EQ(ReadPalette(rig, 0x3F07), 0x2A);
    EXPECT_EQ(ReadPalette(rig, 0x3F08), 0x17);
}

TEST(DotPpuRegisters, DataReadsAreBufferedBelowThePaletteAndDirectInIt)
{
    CDotPpuRig rig;
    rig.m_nameTables[0x305] = 0xAB;  // $2305, and under the palette at $3F05 ($2F05)
    rig.m_nameTables[0x705] = 0xCD;  // $2F05 in the vertical mirroring's second table
    rig.m_patterns[0x0123] = 0x77;
    rig.Warm();
    rig.WritePalette(0x05, 0x2A);
    rig.SetAddress(0x2305);
    rig.Read(0x2007);
    EXPECT_EQ(rig.Read(0x2007), 0xAB) << "the byte comes one read late";
    rig.SetAddress(0x0123);
    EXPECT_EQ(rig.Read(0x2007), rig.m_nameTables[0x306]) << "the buffer still holds $2306";
    EXPECT_EQ(rig.Read(0x2007), 0x77);
    rig.SetAddress(0x3F05);
    EXPECT_EQ(rig.Read(0x2007) & 0x3F, 0x2A);
    rig.SetAddress(0x0000);
    EXPECT_EQ(rig.Read(0x2007), 0xCD) << "the palette read filled the buffer from the name table under it";
}

TEST(DotPpuRegisters, DataAddressStepsBy1Or32AndWritesReachMemory)
{
    CDotPpuRig rig;
    rig.Warm();
    rig.SetAddress(0x2000);
    rig.Write(0x2007, 0x11);
    rig.Write(0x2007, 0x22);
    rig.Write(0x2000, 0x04);
    rig.Write(0x2007, 0x33);
    rig.Write(0x2007, 0x44);
    EXPECT_EQ(rig.m_nameTables[0x000], 0x11);
    EXPECT_EQ(rig.m_nameTables[0x001], 0x22);
    EXPECT_EQ(rig.m_nameTables[0x002], 0x33);
    EXPECT_EQ(rig.m_nameTables[0x022], 0x44);
    EXPECT_EQ(rig.m_ppu.Scroll().V(), 0x2042);
    // Pattern ROM ignores writes.
    std::fill(std::begin(rig.m_banks.patternWritable), std::end(rig.m_banks.patternWritable), false);
    rig.SetAddress(0x0010);
    rig.Write(0x2007, 0x55);
    EXPECT_EQ(rig.m_patterns[0x0010], 0);
}

TEST(DotPpuRegisters, GreyscaleAndEmphasisReachThePicture)
{
    CDotPpuRig rig;
    rig.Warm();
    rig.WritePalette(0, 0x2D);
    rig.SetAddress(0);
    rig.Write(0x2001, 0xA1);  // greyscale, emphasis bits 5 and 7
    rig.RunToPosition(1, 0);
    EXPECT_EQ(rig.Pixel(0, 0), (0x5 << 6) | 0x20);
    // A write as line 1 starts reaches the picture two dots on: pixel 0 (dot 1) still has the
    // old bits, pixel 1 (dot 2) the new ones.
    rig.Write(0x2001, 0x40);
    rig.RunToPosition(2, 0);
    EXPECT_EQ(rig.Pixel(0, 1), (0x5 << 6) | 0x20);
    EXPECT_EQ(rig.Pixel(1, 1), (0x2 << 6) | 0x2D);
}

// Rendering switched off and on again mid-line: the rendering bits act two dots after the
// write, so the background ends and starts again two pixels after the dots of the writes.
TEST(DotPpuRegisters, RenderingBitsTakeEffectTwoDotsAfterTheWrite)
{
    CDotPpuRig rig;
    rig.SetTile(0, 1, 0xFF, 0x00);
    rig.FillNameTable(0, 1);
    rig.FillNameTable(1, 1);
    ShowBackground(rig, 1, 0x16);
    rig.RunToPosition(10, 100);
    rig.Write(0x2001, 0x00);
    rig.RunToPosition(10, 200);
    rig.Write(0x2001, 0x0A);
    rig.RunToPosition(11, 0);
    EXPECT_EQ(rig.Pixel(100, 10), 0x16) << "drawn at dot 101, before the write lands";
    EXPECT_EQ(rig.Pixel(101, 10), 0x0F) << "drawn at dot 102, rendering off";
    EXPECT_EQ(rig.Pixel(200, 10), 0x0F) << "drawn at dot 201, rendering still off";
    EXPECT_NE(rig.Pixel(201, 10), 0x0F) << "drawn at dot 202, rendering on again";
}

TEST(DotPpuRegisters, RenderingOffShowsThePaletteEntryTheAddressPointsAt)
{
    CDotPpuRig rig;
    rig.Warm();
    rig.WritePalette(0, 0x0F);
    rig.WritePalette(0x13, 0x30);
    rig.SetAddress(0x3F13);
    rig.RunToPosition(1, 0);
    EXPECT_EQ(rig.Pixel(100, 0), 0x30);
}

TEST(DotPpuRegisters, OamDataReadsOutsideRendering)
{
    CDotPpuRig rig;
    rig.SetSprite(3, 0x10, 0x20, 0xFF, 0x40);
    rig.Write(0x2003, 12);
    EXPECT_EQ(rig.Read(0x2004), 0x10);
    EXPECT_EQ(rig.Read(0x2004), 0x10) << "reads do not step OAMADDR";
    rig.Write(0x2003, 14);
    EXPECT_EQ(rig.Read(0x2004), 0xE3) << "attribute bits 2-4 do not exist";
}

TEST(DotPpuRegisters, OamDataDuringRenderingShowsTheOamBus)
{
    CDotPpuRig rig;
    rig.Warm();
    for (int i = 0; i < 64; ++i) {
        rig.SetSprite(i, 0xF0, 0xF0, 0xF0, 0xF0);
    }
    rig.SetSprite(5, 50, 0x42, 0x01, 0x99);
    rig.SetSprite(8, 0xF0, 0x44, 0x00, 0xF0);
    rig.SetSprite(9, 0x33, 0xF0, 0x00, 0xF0);
    rig.Write(0x2001, 0x18);
    // A read takes the OAM bus as it ends: after the dot two on from the read's own ran.
    rig.RunToPosition(50, 10);
    EXPECT_EQ(rig.Read(0x2004), 0xFF) << "secondary OAM being cleared";
    rig.RunToPosition(50, 64);
    EXPECT_EQ(rig.Read(0x2004), 0xF0) << "sprite 0's y read by evaluation";
    rig.RunToPosition(50, 257);
    EXPECT_EQ(rig.Read(0x2004), 0x42) << "first slot's tile fetched";
    rig.RunToPosition(50, 262);
    EXPECT_EQ(rig.Read(0x2004), 0x99) << "first slot's x, read for its last four dots";
    rig.RunToPosition(50, 264);
    EXPECT_EQ(rig.Read(0x2004), 0xF0) << "second slot: sprite 63's y left in secondary OAM";
    rig.RunToPosition(50, 330);
    EXPECT_EQ(rig.Read(0x2004), 50) << "secondary OAM's first byte";
    // Writes during rendering are lost and bump OAMADDR to the next sprite's y: the next
    // line's evaluation starts there.
    rig.Write(0x2003, 0x21);
    rig.Write(0x2004, 0x77);
    rig.RunToPosition(51, 64);
    EXPECT_EQ(rig.Read(0x2004), 0x33) << "sprite 9's y, first read by evaluation";
    rig.Write(0x2001, 0x00);
    rig.m_ppu.RunTo(rig.m_ppu.Dot() + 2);
    rig.Write(0x2003, 0x21);
    EXPECT_EQ(rig.Read(0x2004), 0x44) << "sprite 8's tile kept";
}

TEST(DotPpuRegisters, OpenBusHoldsTheLastWriteAndDecays)
{
    CDotPpuRig rig;
    rig.Write(0x2003, 0x5A);
    EXPECT_EQ(rig.Read(0x2000), 0x5A);
    EXPECT_EQ(rig.Read(0x2005), 0x5A);
    EXPECT_EQ(rig.Read(0x2002) & 0x1F, 0x1A) << "status fills its low bits from the latch";
    // A palette read drives only bits 0-5.
    rig.Warm();
    rig.WritePalette(0, 0x01);
    rig.Write(0x2003, 0xC0);
    rig.SetAddress(0x3F00);
    const int64_t driven = rig.m_ppu.Dot();
    EXPECT_EQ(rig.Read(0x2007), 0x01 | 0x00) << "bits 6-7 from the latch after $2006 wrote $00";
    // About 600 ms without driving: every bit reads 0.
    rig.Write(0x2003, 0xFF);
    rig.m_ppu.RunTo(driven + 3200000);
    EXPECT_EQ(rig.Read(0x2001), 0xFF);
    rig.m_ppu.RunTo(driven + 3300000);
    EXPECT_EQ(rig.Read(0x2001), 0x00);
    // A status read refreshes bits 5-7 only: bits it drives as 1 stay.
    rig.Write(0x2003, 0xFF);
    rig.Read(0x2002);
    EXPECT_EQ(rig.Read(0x2001) & 0x1F, 0x1F);
}

TEST(DotPpuRegisters, OpenBusBitsDecayOnTheirOwn)
{
    CDotPpuRig rig;
    rig.Write(0x2003, 0xFF);
    rig.m_ppu.RunTo(2000000);
    rig.SetAddress(0x3F00);  // writes refresh all bits with $3F and $00
    rig.Write(0x2003, 0xF0);
    const int64_t high = rig.m_ppu.Dot();
    rig.m_ppu.RunTo(high + 2000000);
    rig.Write(0x2007, 0x0F);  // refreshes every bit: low nibble set
    rig.m_ppu.RunTo(high + 3300000);
    EXPECT_EQ(rig.Read(0x2001), 0x0F);
}

}  // namespace
