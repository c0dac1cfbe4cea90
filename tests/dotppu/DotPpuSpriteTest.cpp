#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "DotPpuRig.h"

namespace {

constexpr int SPRITE_Y = 50;  // drawn on lines 51 onwards
constexpr int LINE = SPRITE_Y + 1;

// Every sprite off the picture, every byte out of range of line 50 as a y.
void HideSprites(CDotPpuRig& rig)
{
    for (int i = 0; i < 64; ++i) {
        rig.SetSprite(i, 0xF0, 0xF0, 0xF0, 0xF0);
    }
}

// Background tile 1 opaque (colour 1), tile 0 transparent.
void Prepare(CDotPpuRig& rig, uint8_t backgroundTile)
{
    rig.SetTile(0, 1, 0xFF, 0x00);
    rig.FillNameTable(0, backgroundTile);
    rig.Warm();
    HideSprites(rig);
    rig.WritePalette(0, 0x0F);
    rig.WritePalette(1, 0x21);
    rig.WritePalette(0x11, 0x16);
    rig.WritePalette(0x15, 0x2A);
    rig.WritePalette(0x12, 0x27);
    rig.SetAddress(0);
}

struct HitCase {
    const char* name;
    uint8_t x;
    uint8_t pattern;  // low plane of every row of the sprite's tile
    uint8_t attributes;
    uint8_t mask;
    uint8_t backgroundTile;
    int hitX;  // -1: no hit
};

void PrintTo(const HitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpriteZeroHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(SpriteZeroHitTest, FlagRisesTheDotAfterTheHitPixelOrNever)
{
    const HitCase& c = GetParam();
    CDotPpuRig rig;
    rig.SetTile(0, 3, c.pattern, 0x00);
    Prepare(rig, c.backgroundTile);
    rig.SetSprite(0, SPRITE_Y, 3, c.attributes, c.x);
    rig.Write(0x2001, c.mask);
    if (c.hitX < 0) {
        rig.RunToPosition(240, 0);
        EXPECT_EQ(rig.Read(0x2002) & 0x40, 0);
        return;
    }
    // Pixel x is drawn by dot x + 1; the hit is raised by dot x + 2. A read samples the flag
    // as it ends, after the two dots from its start: one starting at dot x + 1 sees it.
    rig.RunToPosition(LINE, c.hitX);
    EXPECT_EQ(rig.Read(0x2002) & 0x40, 0);
    rig.RunToPosition(LINE, c.hitX + 1);
    EXPECT_EQ(rig.Read(0x2002) & 0x40, 0x40);
    // It stays until the pre-render line clears it as dot 1 runs, within a read from dot 0.
    rig.RunToPosition(260, 340);
    EXPECT_EQ(rig.Read(0x2002) & 0x40, 0x40);
    rig.RunToPosition(261, 0);
    EXPECT_EQ(rig.Read(0x2002) & 0x40, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteZeroHitTest,
    ::testing::Values(HitCase{"OpaqueOverlap", 100, 0xFF, 0x00, 0x1E, 1, 100},
                      HitCase{"FirstOpaqueSpritePixel", 100, 0x0F, 0x00, 0x1E, 1, 104},
                      HitCase{"FlippedSpritePixels", 100, 0x0F, 0x40, 0x1E, 1, 100},
                      HitCase{"BehindTheBackgroundStillHits", 100, 0xFF, 0x20, 0x1E, 1, 100},
                      HitCase{"TransparentBackground", 100, 0xFF, 0x00, 0x1E, 0, -1},
                      HitCase{"NeverAtX255", 255, 0xFF, 0x00, 0x1E, 1, -1},
                      HitCase{"AtX254", 254, 0xFF, 0x00, 0x1E, 1, 254},
                      HitCase{"FirstPixelRaisesItAtDot2", 0, 0xFF, 0x00, 0x1E, 1, 0},
                      HitCase{"SpritesClippedOnTheLeft", 0, 0xFF, 0x00, 0x1A, 1, -1},
                      HitCase{"BackgroundClippedOnTheLeft", 4, 0xFF, 0x00, 0x1C, 1, 8},
                      HitCase{"BackgroundOff", 100, 0xFF, 0x00, 0x14, 1, -1},
                      HitCase{"SpritesOff", 100, 0xFF, 0x00, 0x0A, 1, -1}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

// OAMADDR written in the line before evaluation (after the last line's sprite fetches reset
// it) is where evaluation starts: the first sprite it looks at hits as sprite 0, and a start
// inside a sprite reads that sprite's later bytes as y, tile, attributes and x.
struct EvaluationStartCase {
    const char* name;
    uint8_t oamAddress;
    uint8_t sprite0[4];
    uint8_t sprite1[4];
    int drawnX;  // where a sprite shows on the line
    bool hit;
};

void PrintTo(const EvaluationStartCase& c, std::ostream* out)
{
    *out << c.name;
}

class EvaluationStartTest : public ::testing::TestWithParam<EvaluationStartCase> {};

TEST_P(EvaluationStartTest, FirstSpriteLookedAtHitsAsSpriteZero)
{
    const EvaluationStartCase& c = GetParam();
    CDotPpuRig rig;
    rig.SetTile(0, 3, 0xFF, 0x00);
    Prepare(rig, 1);
    rig.SetSprite(0, c.sprite0[0], c.sprite0[1], c.sprite0[2], c.sprite0[3]);
    rig.SetSprite(1, c.sprite1[0], c.sprite1[1], c.sprite1[2], c.sprite1[3]);
    rig.Write(0x2001, 0x1E);
    rig.RunToPosition(SPRITE_Y, 10);
    rig.Write(0x2003, c.oamAddress);
    rig.RunToPosition(LINE + 1, 0);
    EXPECT_EQ(rig.Read(0x2002) & 0x40, c.hit ? 0x40 : 0);
    EXPECT_EQ(rig.Pixel(c.drawnX, LINE), 0x16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluationStartTest,
    ::testing::Values(
        EvaluationStartCase{"FromSprite0OnlySprite0Hits", 0, {0xF0, 3, 0, 40}, {SPRITE_Y, 3, 0, 100}, 100, false},
        EvaluationStartCase{"FromSprite1ItHits", 4, {0xF0, 3, 0, 40}, {SPRITE_Y, 3, 0, 100}, 100, true},
        EvaluationStartCase{"FromByte1TheTileIsY", 1, {0xF0, SPRITE_Y, 3, 0}, {120, 0xF0, 0xF0, 0xF0}, 120, true},
        // The first byte looked at misses, so sprite 1 after the realignment is not sprite 0.
        EvaluationStartCase{"FromByte1AMissRealigns", 1, {SPRITE_Y, 0xF0, 0xF0, 0xF0}, {SPRITE_Y, 3, 0, 60}, 60, false}),
    [](const ::testing::TestParamInfo<EvaluationStartCase>& info) { return std::string(info.param.name); });

struct OverflowCase {
    const char* name;
    std::function<void(CDotPpuRig&)> sprites;
    bool overflow;
};

void PrintTo(const OverflowCase& c, std::ostream* out)
{
    *out << c.name;
}

void EightOnTheLine(CDotPpuRig& rig)
{
    for (int i = 0; i < 8; ++i) {
        rig.SetSprite(i, SPRITE_Y, 0, 0, static_cast<uint8_t>(i * 16));
    }
}

class SpriteOverflowTest : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(SpriteOverflowTest, FlagAfterEvaluatingTheLine)
{
    const OverflowCase& c = GetParam();
    CDotPpuRig rig;
    Prepare(rig, 0);
    c.sprites(rig);
    rig.Write(0x2001, 0x18);
    rig.RunToPosition(SPRITE_Y + 1, 0);
    EXPECT_EQ((rig.Read(0x2002) & 0x20) != 0, c.overflow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOverflowTest,
    ::testing::Values(OverflowCase{"EightSprites", EightOnTheLine, false},
                      OverflowCase{"NineSprites",
                                   [](CDotPpuRig& rig) {
                                       EightOnTheLine(rig);
                                       rig.SetSprite(20, SPRITE_Y - 7, 0, 0, 0);
                                   },
                                   true},
                      // After a miss the search reads sprite 9's tile byte as its y.
                      OverflowCase{"NinthMissedAfterAMiss",
                                   [](CDotPpuRig& rig) {
                                       EightOnTheLine(rig);
                                       rig.SetSprite(9, SPRITE_Y, 0xF0, 0xF0, 0xF0);
                                   },
                                   false},
                      OverflowCase{"TileByteTakenForAY",
                                   [](CDotPpuRig& rig) {
                                       EightOnTheLine(rig);
                                       rig.SetSprite(9, 0xF0, SPRITE_Y, 0xF0, 0xF0);
                                   },
                                   true}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

TEST(DotPpuSprites, OverflowRisesTheDotAfterTheNinthSpritesEvaluation)
{
    CDotPpuRig rig;
    Prepare(rig, 0);
    EightOnTheLine(rig);
    rig.SetSprite(8, SPRITE_Y, 0, 0, 0);
    rig.Write(0x2001, 0x18);
    // Eight sprites copied take 32 dot pairs from dot 65; the 33rd pair's write is dot 130 and
    // the flag rises on dot 131, seen by a read from dot 130 on (sampled two dots into it).
    rig.RunToPosition(SPRITE_Y, 129);
    EXPECT_EQ(rig.Read(0x2002) & 0x20, 0);
    rig.RunToPosition(SPRITE_Y, 130);
    EXPECT_EQ(rig.Read(0x2002) & 0x20, 0x20);
}

// Sprite 0 hitting at x = 128 while evaluation finds the ninth sprite: the hit, raised by dot
// 130, shows in a read one dot before the overflow does.
TEST(DotPpuSprites, HitAtX128ShowsADotBeforeTheOverflowOfTheSameLine)
{
    const struct {
        int dot;
        uint8_t flags;
    } reads[] = {{128, 0x00}, {129, 0x40}, {130, 0x60}};
    for (const auto& read : reads) {
        CDotPpuRig rig;
        rig.SetTile(0, 3, 0xFF, 0x00);
        Prepare(rig, 1);
        rig.SetSprite(0, SPRITE_Y, 3, 0, 128);
        for (int i = 1; i <= 8; ++i) {
            rig.SetSprite(i, LINE, 3, 0, 0);
        }
        rig.Write(0x2001, 0x1E);
        rig.RunToPosition(LINE, read.dot);
        EXPECT_EQ(rig.Read(0x2002) & 0x60, read.flags) << read.dot;
    }
}

// A $2002 read latches the vertical-blank flag as it starts and the sprite flags as it ends,
// two dots later: around the pre-render line's dot 1, which clears all three, a read can see
// vertical blank still set and the overflow already clear.
TEST(DotPpuSprites, StatusReadTakesVBlankAtItsStartAndTheSpriteFlagsAtItsEnd)
{
    const struct {
        int line;
        int dot;
        uint8_t flags;
    } reads[] = {{260, 340, 0xA0}, {261, 0, 0x80}, {261, 1, 0x80}, {261, 2, 0x00}};
    for (const auto& read : reads) {
        CDotPpuRig rig;
        Prepare(rig, 0);
        EightOnTheLine(rig);
        rig.SetSprite(8, SPRITE_Y, 0, 0, 0);
        rig.Write(0x2001, 0x08);
        rig.RunToPosition(read.line, read.dot);
        EXPECT_EQ(rig.Read(0x2002) & 0xE0, read.flags) << read.line << "/" << read.dot;
    }
}

TEST(DotPpuSprites, TallSpritesDrawTwoTilesAndFlipAsOne)
{
    for (const bool flip : {false, true}) {
        CDotPpuRig rig;
        rig.SetTile(1, 4, 0xFF, 0x00);  // tile 5 odd: both halves from $1000
        rig.SetTile(1, 5, 0x00, 0xFF);
        Prepare(rig, 0);
        rig.SetSprite(0, SPRITE_Y, 5, flip ? 0x80 : 0x00, 10);
        rig.Write(0x2000, 0x20);
        rig.Write(0x2001, 0x1E);
        rig.RunToPosition(240, 0);
        const uint16_t top = flip ? 0x27 : 0x16;
        const uint16_t bottom = flip ? 0x16 : 0x27;
        EXPECT_EQ(rig.Pixel(10, LINE - 1), 0x0F) << flip;
        EXPECT_EQ(rig.Pixel(10, LINE), top) << flip;
        EXPECT_EQ(rig.Pixel(17, LINE + 7), top) << flip;
        EXPECT_EQ(rig.Pixel(10, LINE + 8), bottom) << flip;
        EXPECT_EQ(rig.Pixel(17, LINE + 15), bottom) << flip;
        EXPECT_EQ(rig.Pixel(10, LINE + 16), 0x0F) << flip;
        EXPECT_EQ(rig.Pixel(18, LINE), 0x0F) << flip;
    }
}

TEST(DotPpuSprites, NothingOnTheFirstLine)
{
    CDotPpuRig rig;
    rig.SetTile(0, 3, 0xFF, 0x00);
    Prepare(rig, 0);
    rig.SetSprite(0, 0xFF, 3, 0, 10);  // rows -1..6: would cover line 0
    rig.SetSprite(1, 0, 3, 0, 30);
    rig.Write(0x2001, 0x1E);
    rig.RunToPosition(240, 0);
    EXPECT_EQ(rig.Pixel(10, 0), 0x0F);
    EXPECT_EQ(rig.Pixel(30, 0), 0x0F);
    EXPECT_EQ(rig.Pixel(30, 1), 0x16);
}

// The pre-render line evaluates nothing but still fetches sprites: from what secondary OAM
// holds since the last evaluation, each slot drawn on line 0 when its y is in range of the
// line number's low eight bits (261 & 255 = 5). Rendering switched off after line L's
// evaluation leaves L's sprites there. On the odd frames, which skip line 0's dot 0, such a
// sprite shows its first pixel at x = 0 and the rest one pixel to the left.
TEST(DotPpuSprites, StaleSecondaryOamShowsOnLine0WhenInRangeOfLine5)
{
    const struct {
        int lastLine;
        uint8_t y;
        bool shown;
    } cases[] = {{5, 3, true}, {5, 5, true}, {8, 8, false}};
    for (const auto& c : cases) {
        CDotPpuRig rig;
        rig.m_patterns[3 * 16 + 5 - (c.y & 7)] = 0xFF;  // the row line 5 would show
        Prepare(rig, 0);
        rig.SetSprite(0, c.y, 3, 0, 20);
        rig.Write(0x2001, 0x1E);
        for (int frame = 0; frame < 2; ++frame) {
            rig.RunToPosition(c.lastLine, 330);
            rig.Write(0x2001, 0x00);
            rig.RunToPosition(250, 0);
            rig.Write(0x2001, 0x1E);
            rig.RunToPosition(1, 0);
            const bool skewed = rig.m_ppu.OddFrame();
            const uint16_t sprite = c.shown ? 0x16 : 0x0F;
            EXPECT_EQ(rig.Pixel(0, 0), skewed ? sprite : 0x0F) << c.lastLine << " " << int{c.y} << " " << skewed;
            EXPECT_EQ(rig.Pixel(20, 0), sprite) << c.lastLine << " " << int{c.y} << " " << skewed;
            EXPECT_EQ(rig.Pixel(27, 0), skewed ? 0x0F : sprite) << c.lastLine << " " << int{c.y} << " " << skewed;
            EXPECT_EQ(rig.Pixel(19, 0), 0x0F);
        }
    }
}

// Rendering switched off on a visible line leaves the secondary OAM address of the first dot
// not rendered as a seed: the first dot rendered on a rendering line afterwards (here the
// pre-render line's, after a frame off) copies OAM row 0 (sprites 0 and 1) over row seed.
TEST(DotPpuSprites, SwitchingRenderingOffMidLineCorruptsAnOamRowWhenItComesBack)
{
    const struct {
        const char* name;
        int writeDot;  // the first dot not rendered is two later
        int row;
    } cases[] = {
        {"clearing: dots 7-8 at address 3", 5, 3},
        {"evaluation: two sprites copied", 98, 8},
        {"fetching: slot 2's tile", 272, 9},
        {"after the fetches: row 0 over itself", 328, 0},
    };
    for (const auto& c : cases) {
        CDotPpuRig rig;
        Prepare(rig, 0);
        for (int i = 2; i < 64; ++i) {
            rig.SetSprite(i, 0xF0, static_cast<uint8_t>(i), 0xE0, 0xF0);
        }
        rig.SetSprite(0, 5, 0x21, 0x01, 0x31);
        rig.SetSprite(1, 5, 0x22, 0x02, 0x32);
        std::array<uint8_t, 256> before{};
        const auto readOam = [&rig](std::array<uint8_t, 256>& oam) {
            for (int i = 0; i < 256; ++i) {
                rig.Write(0x2003, static_cast<uint8_t>(i));
                oam[i] = rig.Read(0x2004);
            }
        };
        readOam(before);
        rig.Write(0x2001, 0x18);
        rig.RunToPosition(10, c.writeDot);
        rig.Write(0x2001, 0x00);
        rig.RunToPosition(245, 0);
        std::array<uint8_t, 256> oam{};
        readOam(oam);
        EXPECT_EQ(oam, before) << c.name << ": nothing before rendering comes back";
        // Rendering on and off again within vertical blank renders no dot of a rendering line.
        rig.Write(0x2001, 0x18);
        rig.m_ppu.RunTo(rig.m_ppu.Dot() + 3);
        rig.Write(0x2001, 0x00);
        rig.m_ppu.RunTo(rig.m_ppu.Dot() + 3);
        readOam(oam);
        EXPECT_EQ(oam, before) << c.name << ": nothing from vertical blank";
        rig.Write(0x2001, 0x18);
        rig.RunToPosition(261, 10);
        rig.Write(0x2001, 0x00);
        rig.m_ppu.RunTo(rig.m_ppu.Dot() + 3);
        readOam(oam);
        std::array<uint8_t, 256> expected = before;
        std::copy(before.begin(), before.begin() + 8, expected.begin() + c.row * 8);
        EXPECT_EQ(oam, expected) << c.name;
    }
}

TEST(DotPpuSprites, PriorityAgainstTheBackgroundAndBetweenSprites)
{
    CDotPpuRig rig;
    rig.SetTile(0, 3, 0xFF, 0x00);
    Prepare(rig, 1);
    // Background opaque left of x = 128, transparent from there.
    for (int row = 0; row < 30; ++row) {
        std::fill_n(rig.m_nameTables.begin() + row * 32 + 16, 16, 0);
    }
    rig.SetSprite(1, SPRITE_Y, 3, 0x00, 40);   // in front of opaque background
    rig.SetSprite(2, SPRITE_Y, 3, 0x20, 60);   // behind opaque background
    rig.SetSprite(3, SPRITE_Y, 3, 0x20, 160);  // behind transparent background
    rig.SetSprite(4, SPRITE_Y, 3, 0x20, 80);   // behind, and first: hides sprite 5
    rig.SetSprite(5, SPRITE_Y, 3, 0x01, 80);
    rig.SetSprite(6, SPRITE_Y, 3, 0x00, 180);  // in front of sprite 7
    rig.SetSprite(7, SPRITE_Y, 3, 0x01, 180);
    rig.Write(0x2001, 0x1E);
    rig.RunToPosition(240, 0);
    const struct {
        int x;
        uint16_t colour;
    } expected[] = {{44, 0x16}, {64, 0x21}, {164, 0x16}, {84, 0x21}, {184, 0x16}, {140, 0x0F}, {20, 0x21}};
    for (const auto& e : expected) {
        EXPECT_EQ(rig.Pixel(e.x, LINE), e.colour) << "x " << e.x;
    }
}

// With $2000 = control and rendering on, the master dots of the A12 rises while line `line`
// runs, each made relative to the line's start.
std::vector<int64_t> RisesOnLine(CDotPpuRig& rig, CA12Log& rises, uint8_t control, int line)
{
    rig.Write(0x2000, control);
    rig.Write(0x2001, 0x18);
    rig.RunToPosition(line, 0);
    const int64_t start = rig.m_ppu.Dot();
    rises.m_rises.clear();
    rig.RunToPosition(line == CDotPpu::PRE_RENDER_LINE ? 0 : line + 1, 0);
    std::vector<int64_t> dots;
    for (const int64_t rise : rises.m_rises) {
        dots.push_back(rise - start);
    }
    return dots;
}

// Each sprite slot's first pattern fetch.
const std::vector<int64_t> SLOT_PATTERN_FETCHES = {261, 269, 277, 285, 293, 301, 309, 317};

TEST(DotPpuA12, SpritesFromTheSecondTableRaiseA12AtEachSlotsPatternFetch)
{
    CDotPpuRig rig;
    CA12Log rises;
    rig.m_banks.a12Watcher = &rises;
    Prepare(rig, 0);
    // Sprites from $1000, background from $0000.
    EXPECT_EQ(RisesOnLine(rig, rises, 0x08, 10), SLOT_PATTERN_FETCHES);
    // With rendering off, setting the address to $1xxx raises it too.
    rig.RunToPosition(245, 0);
    rig.Write(0x2001, 0x00);
    rises.m_rises.clear();
    rig.SetAddress(0x0000);
    rig.SetAddress(0x1234);
    EXPECT_EQ(rises.m_rises, std::vector<int64_t>{rig.m_ppu.Dot()});
}

// The pre-render line makes a visible line's fetches: with 8x16 sprites the empty slots take
// tile $FF, whose odd number selects the table at $1000, so A12 rises at each slot's pattern
// fetch there too.
TEST(DotPpuA12, TallSpritesRaiseA12OnThePreRenderLine)
{
    CDotPpuRig rig;
    CA12Log rises;
    rig.m_banks.a12Watcher = &rises;
    Prepare(rig, 0);
    EXPECT_EQ(RisesOnLine(rig, rises, 0x20, CDotPpu::PRE_RENDER_LINE), SLOT_PATTERN_FETCHES);
}

}  // namespace
