#include <gtest/gtest.h>

#include "display/MasterPalette.h"

namespace {

// The colour table as published: row N holds the colours whose low hex digit is N, one column
// per high digit.
constexpr RgbColour TABLE[16][4] = {
    {{127, 127, 127}, {191, 191, 191}, {248, 248, 248}, {255, 255, 255}},
    {{0, 0, 255}, {0, 120, 248}, {63, 191, 255}, {167, 231, 255}},
    {{0, 0, 191}, {0, 88, 248}, {107, 136, 255}, {184, 184, 248}},
    {{71, 43, 191}, {107, 71, 255}, {152, 120, 248}, {216, 184, 248}},
    {{151, 0, 135}, {219, 0, 205}, {248, 120, 248}, {248, 184, 248}},
    {{171, 0, 35}, {231, 0, 91}, {248, 88, 152}, {251, 167, 195}},
    {{171, 19, 0}, {248, 56, 0}, {248, 120, 88}, {240, 208, 176}},
    {{139, 23, 0}, {231, 95, 19}, {255, 163, 71}, {255, 227, 171}},
    {{83, 48, 0}, {175, 127, 0}, {248, 184, 0}, {251, 219, 123}},
    {{0, 120, 0}, {0, 184, 0}, {184, 248, 24}, {216, 248, 120}},
    {{0, 107, 0}, {0, 171, 0}, {91, 219, 87}, {184, 248, 184}},
    {{0, 91, 0}, {0, 171, 71}, {88, 248, 152}, {184, 248, 216}},
    {{0, 67, 88}, {0, 139, 139}, {0, 235, 219}, {0, 255, 255}},
    {{0, 0, 0}, {0, 0, 0}, {120, 120, 120}, {248, 216, 248}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};

TEST(MasterPaletteTest, FirstSixtyFourEntriesAreTheTableNotCollapsed)
{
    const auto entries = ExpandMasterPalette();
    for (int high = 0; high < 4; ++high) {
        for (int low = 0; low < 16; ++low) {
            const int n = high * 16 + low;
            const RgbColour& want = TABLE[low][high];
            EXPECT_EQ(entries[n].red, want.red) << "colour " << n;
            EXPECT_EQ(entries[n].green, want.green) << "colour " << n;
            EXPECT_EQ(entries[n].blue, want.blue) << "colour " << n;
            EXPECT_EQ(entries[n].flags, PALETTE_NOCOLLAPSE) << "colour " << n;
        }
    }
}

TEST(MasterPaletteTest, EntriesFrom64UpAreBlackWithoutFlags)
{
    const auto entries = ExpandMasterPalette();
    for (size_t n = 64; n < entries.size(); ++n) {
        EXPECT_EQ(entries[n].red | entries[n].green | entries[n].blue | entries[n].flags, 0) << "entry " << n;
    }
}

}  // namespace

namespace {

uint32_t Rgb(const RgbColour& c)
{
    return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

TEST(EmphasisColoursTest, WithoutEmphasisTheyAreTheMasterColours)
{
    const auto colours = EmphasisColours();
    for (size_t n = 0; n < 64; ++n) {
        EXPECT_EQ(colours[n], Rgb(MASTER_COLOURS[n])) << n;
    }
}

TEST(EmphasisColoursTest, EachBitDarkensTheOtherPrimaries)
{
    const auto colours = EmphasisColours();
    // White ($30) with red, green, blue and all three emphasised.
    EXPECT_EQ(colours[0x30 | 0x40], 0xFFDCDCu);
    EXPECT_EQ(colours[0x30 | 0x80], 0xDCFFDCu);
    EXPECT_EQ(colours[0x30 | 0x100], 0xDCDCFFu);
    EXPECT_EQ(colours[0x30 | 0x1C0], 0xBEBEBEu);
}

TEST(EmphasisColoursTest, BlackColumnsAreNotAffected)
{
    const auto colours = EmphasisColours();
    for (size_t n : {0x0Eu, 0x1Fu, 0x2Eu, 0x3Fu}) {
        EXPECT_EQ(colours[n | 0x1C0], Rgb(MASTER_COLOURS[n])) << n;
    }
    // $2D (grey) is darkened like any other colour.
    EXPECT_LT(colours[0x2D | 0x1C0], colours[0x2D]);
}

}  // namespace
