#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "DotPpuRig.h"

namespace {

// A CPU polling $2002 every `period` dots for two frames: each read made ahead (the unit left
// behind while no status bit can change) must give what running the unit there and reading
// gives, and leave the same unit.
struct PollCase {
    const char* name;
    std::function<void(CDotPpuRig&)> scene;
    int period;
    // The scene raises the sprite-0 hit or overflow flag, so the reads cover its edge.
    bool raisesFlag;
};

void PrintTo(const PollCase& c, std::ostream* out)
{
    *out << c.name;
}

// A solid background tile 1 everywhere; tile 2 a sprite with only its bottom row opaque.
void SolidBackground(CDotPpuRig& rig)
{
    rig.SetTile(0, 1, 0xFF, 0x00);
    rig.FillNameTable(0, 1);
    rig.FillNameTable(1, 1);
}

// Sprite 0 at (x, y) with the given tile, every other sprite below the picture, and the mask.
void OneSprite(CDotPpuRig& rig, uint8_t y, uint8_t tile, uint8_t x, uint8_t mask)
{
    for (int i = 1; i < 64; ++i) {
        rig.SetSprite(i, 0xF0, 0, 0, 0);
    }
    rig.SetSprite(0, y, tile, 0, x);
    rig.Write(0x2003, 0);
    rig.Write(0x2001, mask);
}

// Sprite 0 with only its bottom row's rightmost pixel opaque, at (x, 23): a hit on line 31,
// column x + 7.
void SpriteZeroHitsAt(CDotPpuRig& rig, uint8_t x, uint8_t mask)
{
    SolidBackground(rig);
    rig.SetTile(0, 2, 0x00, 0x00);
    rig.m_patterns[2 * 16 + 7] = 0x01;
    OneSprite(rig, 23, 2, x, mask);
}

void SpriteZeroHitsAtLine31(CDotPpuRig& rig)
{
    SpriteZeroHitsAt(rig, 40, 0x1E);
}

// Sprite 0 solid over a transparent background: it never hits, though it covers lines 51-58.
void SpriteZeroOverTransparentBackground(CDotPpuRig& rig)
{
    rig.SetTile(0, 1, 0xFF, 0x00);
    rig.FillNameTable(0, 0);
    rig.FillNameTable(1, 0);
    OneSprite(rig, 50, 1, 100, 0x1E);
}

// Solid sprite 0 over a solid background where no column can hit: the left eight columns with
// the background clipped there, or the last column.
void SpriteZeroInClippedColumns(CDotPpuRig& rig)
{
    SolidBackground(rig);
    OneSprite(rig, 50, 1, 0, 0x1C);
}

void SpriteZeroInLastColumn(CDotPpuRig& rig)
{
    SolidBackground(rig);
    OneSprite(rig, 50, 1, 255, 0x1E);
}

// 8x16 sprites: sprite 0 (tiles 2 and 3) has only the last row of its lower tile opaque.
void TallSpriteZeroHitsOnItsLowerTile(CDotPpuRig& rig)
{
    SolidBackground(rig);
    rig.SetTile(0, 2, 0x00, 0x00);
    rig.SetTile(0, 3, 0x00, 0x00);
    rig.m_patterns[3 * 16 + 7] = 0x80;
    OneSprite(rig, 60, 2, 200, 0x1E);
    rig.Write(0x2000, 0x20);
}

// Random patterns and name tables under sprite 0 with a random place, tile and attributes
// (flips, priority), with $2000 and $2001 given: the hit falls wherever the two overlap.
void RandomSpriteZero(CDotPpuRig& rig, uint32_t seed, uint8_t control, uint8_t mask)
{
    std::mt19937 random(seed);
    for (uint8_t& byte : rig.m_patterns) {
        byte = static_cast<uint8_t>(random());
    }
    for (uint8_t& byte : rig.m_nameTables) {
        byte = static_cast<uint8_t>(random());
    }
    for (int i = 1; i < 64; ++i) {
        rig.SetSprite(i, static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                      static_cast<uint8_t>(random()));
    }
    rig.SetSprite(0, static_cast<uint8_t>(random() % 200), static_cast<uint8_t>(random()),
                  static_cast<uint8_t>(random()), static_cast<uint8_t>(random() % 240));
    rig.Write(0x2003, 0);
    rig.Write(0x2000, control);
    rig.Write(0x2001, mask);
}

void NineSpritesOverflowAtLine100(CDotPpuRig& rig)
{
    SolidBackground(rig);
    for (int i = 0; i < 64; ++i) {
        rig.SetSprite(i, i < 9 ? 100 : 0xF0, 0, 0, static_cast<uint8_t>(i * 8));
    }
    rig.Write(0x2003, 0);
    rig.Write(0x2001, 0x1E);
}

void BackgroundOnly(CDotPpuRig& rig)
{
    SolidBackground(rig);
    OneSprite(rig, 50, 1, 50, 0x0A);
}

void RenderingOff(CDotPpuRig& rig)
{
    rig.Write(0x2001, 0x00);
}

// Evaluation starting from OAMADDR 5 rather than 0.
void OamAddressLeftAt5(CDotPpuRig& rig)
{
    SpriteZeroHitsAtLine31(rig);
    rig.Write(0x2003, 5);
}

class StatusPollTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(StatusPollTest, ReadsAheadEqualReadsAfterRunning)
{
    const PollCase& c = GetParam();
    CDotPpuRig ahead;
    CDotPpuRig run;
    for (CDotPpuRig* rig : {&ahead, &run}) {
        rig->Warm();
        c.scene(*rig);
        rig->RunToPosition(CDotPpu::VBLANK_LINE, 20);
    }
    const int64_t end = ahead.m_ppu.Dot() + 2 * CDotPpuRig::FRAME_DOTS;
    int hits = 0;
    for (int64_t dot = ahead.m_ppu.Dot() + 1; dot < end; dot += c.period) {
        run.m_ppu.RunTo(dot);
        const uint8_t expected = run.Read(0x2002);
        const bool nmi = ahead.m_ppu.NmiLine();
        const int64_t event = ahead.m_ppu.NextEventDot();
        const CDotPpu::StatusRead read = ahead.m_ppu.ReadStatusAhead(dot);
        ASSERT_EQ(read.value, expected) << "at dot " << dot;
        if (!read.outputsChanged) {
            ASSERT_EQ(ahead.m_ppu.NmiLine(), nmi) << "at dot " << dot;
            ASSERT_EQ(ahead.m_ppu.NextEventDot(), event) << "at dot " << dot;
        }
        hits += (expected & 0x60) != 0 ? 1 : 0;
    }
    ahead.m_ppu.RunTo(end);
    run.m_ppu.RunTo(end);
    EXPECT_EQ(ahead.State(), run.State());
    EXPECT_EQ(hits > 0, c.raisesFlag);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusPollTest,
                         ::testing::Values(PollCase{"SpriteZeroHit", SpriteZeroHitsAtLine31, 21, true},
                                           PollCase{"SpriteZeroHitEvery4Cycles", SpriteZeroHitsAtLine31, 12, true},
                                           PollCase{"SpriteZeroHitEveryDot", SpriteZeroHitsAtLine31, 1, true},
                                           PollCase{"RandomScene",
                                                    [](CDotPpuRig& rig) { RandomSpriteZero(rig, 1, 0x00, 0x1E); }, 5, true},
                                           PollCase{"RandomSceneTallSprites",
                                                    [](CDotPpuRig& rig) { RandomSpriteZero(rig, 2, 0x38, 0x1E); }, 5, true},
                                           PollCase{"RandomSceneClipped",
                                                    [](CDotPpuRig& rig) { RandomSpriteZero(rig, 3, 0x10, 0x18); }, 7, true},
                                           PollCase{"NmiEnabled",
                                                    [](CDotPpuRig& rig) {
                                                        SpriteZeroHitsAtLine31(rig);
                                                        rig.Write(0x2000, 0x80);
                                                    },
                                                    1000, true},
                                           PollCase{"SpriteZeroNeverHits", SpriteZeroOverTransparentBackground, 7, false},
                                           PollCase{"SpriteZeroClipped", SpriteZeroInClippedColumns, 5, false},
                                           PollCase{"SpriteZeroInLastColumn", SpriteZeroInLastColumn, 5, false},
                                           PollCase{"SpriteZeroHitInColumn254",
                                                    [](CDotPpuRig& rig) { SpriteZeroHitsAt(rig, 247, 0x1E); }, 2, true},
                                           PollCase{"SpriteZeroHitInFirstUnclippedColumn",
                                                    [](CDotPpuRig& rig) { SpriteZeroHitsAt(rig, 1, 0x1C); }, 2, true},
                                           PollCase{"TallSpriteZero", TallSpriteZeroHitsOnItsLowerTile, 4, true},
                                           PollCase{"Overflow", NineSpritesOverflowAtLine100, 21, true},
                                           PollCase{"BackgroundOnly", BackgroundOnly, 21, false},
                                           PollCase{"RenderingOff", RenderingOff, 21, false},
                                           PollCase{"OamAddressNotZero", OamAddressLeftAt5, 9, true}),
                         [](const ::testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

TEST(StatusPoll, ReadBeforeSpriteZerosLineLeavesTheUnitBehind)
{
    CDotPpuRig rig;
    rig.Warm();
    SpriteZeroHitsAtLine31(rig);
    rig.RunToPosition(0, 0);
    const int64_t start = rig.m_ppu.Dot();
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(start + 20 * CDotPpu::LINE_DOTS).value & 0x40, 0);
    EXPECT_EQ(rig.m_ppu.Dot(), start);
    // Sprite 0 covers columns 40-47 of lines 24-31: a read there runs the unit up to it, one
    // before its columns does not.
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(start + 24 * CDotPpu::LINE_DOTS + 30).value & 0x40, 0);
    EXPECT_EQ(rig.m_ppu.Dot(), start);
    const int64_t inSpriteColumns = start + 24 * CDotPpu::LINE_DOTS + 50;
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(inSpriteColumns).value & 0x40, 0);
    EXPECT_EQ(rig.m_ppu.Dot(), inSpriteColumns);
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(start + 32 * CDotPpu::LINE_DOTS).value & 0x40, 0x40);
}

// The pre-render line clears the flag at dot 1 and the NMI output follows two dots later: a
// read in between takes the output down at once, and says so.
TEST(StatusPoll, ReadThatEndsTheNmiHoldSaysTheOutputChanged)
{
    CDotPpuRig rig;
    rig.Warm();
    rig.Write(0x2000, 0x80);
    rig.RunToPosition(CDotPpu::PRE_RENDER_LINE, 3);
    ASSERT_TRUE(rig.m_ppu.NmiLine());
    const CDotPpu::StatusRead read = rig.m_ppu.ReadStatusAhead(rig.m_ppu.Dot());
    EXPECT_TRUE(read.outputsChanged);
    EXPECT_FALSE(rig.m_ppu.NmiLine());
}

}  // namespace
