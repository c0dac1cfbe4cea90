#include <gtest/gtest.h>

#include <functional>
#include <ostream>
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

void SpriteZeroHitsAtLine31(CDotPpuRig& rig)
{
    SolidBackground(rig);
    rig.SetTile(0, 2, 0x00, 0x00);
    rig.m_patterns[2 * 16 + 7] = 0x01;  // bottom row, rightmost pixel
    OneSprite(rig, 23, 2, 40, 0x1E);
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
        ASSERT_EQ(ahead.m_ppu.ReadStatusAhead(dot), expected) << "at dot " << dot;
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
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(start + 20 * CDotPpu::LINE_DOTS) & 0x40, 0);
    EXPECT_EQ(rig.m_ppu.Dot(), start);
    // Sprite 0 covers lines 24-31: a read there runs the unit up to where it samples the
    // sprite flags, two dots after the read starts.
    const int64_t inSpriteLines = start + 30 * CDotPpu::LINE_DOTS;
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(inSpriteLines) & 0x40, 0);
    EXPECT_EQ(rig.m_ppu.Dot(), inSpriteLines + 2);
    EXPECT_EQ(rig.m_ppu.ReadStatusAhead(start + 32 * CDotPpu::LINE_DOTS) & 0x40, 0x40);
}

}  // namespace
