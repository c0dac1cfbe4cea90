#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DotPpuRig.h"
#include "support/StateTestFiles.h"
#include "state/CStateReader.h"
#include "state/StateFormat.h"

namespace {

// A busy scene from a seed: random patterns, name tables, attributes and palette, and 64
// sprites, a third of them crowded onto lines 100-110 so evaluation overflows there.
void BusyScene(CDotPpuRig& rig, uint32_t seed, uint8_t control)
{
    std::mt19937 random(seed);
    for (uint8_t& byte : rig.m_patterns) {
        byte = static_cast<uint8_t>(random());
    }
    for (uint8_t& byte : rig.m_nameTables) {
        byte = static_cast<uint8_t>(random());
    }
    rig.Warm();
    for (int i = 0; i < 32; ++i) {
        rig.WritePalette(i, static_cast<uint8_t>(random() & 0x3F));
    }
    for (int i = 0; i < 64; ++i) {
        const uint8_t y = static_cast<uint8_t>(i < 22 ? 100 + (i % 11) : random() % 256);
        rig.SetSprite(i, y, static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                      static_cast<uint8_t>(random()));
    }
    rig.Write(0x2000, control);
    rig.Write(0x2005, 37);
    rig.Write(0x2005, 101);
    rig.Write(0x2001, 0x1E);
}

// A register access at a frame position; value < 0 reads.
struct Access {
    int line;
    int dot;
    uint16_t address;
    int value;
};

// Raster effects and reads across a frame: splits, a v rewrite, rendering off and on, the
// glitching $2007 read, mask changes mid-line, reads of $2002 and $2004 while rendering.
const std::vector<Access> SCRIPT = {
    {0, 2, 0x2002, -1},       {30, 200, 0x2001, 0x1A},  {30, 300, 0x2005, 0x53},  {30, 301, 0x2005, 0x11},
    {60, 100, 0x2001, 0x1E},  {80, 250, 0x2006, 0x24},  {80, 260, 0x2006, 0x40},  {90, 30, 0x2007, -1},
    {100, 70, 0x2004, -1},    {100, 140, 0x2002, -1},   {104, 100, 0x2002, -1},   {120, 5, 0x2000, 0x38},
    {150, 128, 0x2001, 0x0A}, {160, 300, 0x2001, 0x00}, {170, 10, 0x2001, 0x1E},  {180, 5, 0x2000, 0x10},
    {200, 100, 0x2001, 0xFF}, {210, 0, 0x2001, 0x1E},   {241, 2, 0x2002, -1},     {245, 0, 0x2003, 0x00},
    {250, 0, 0x2004, -1},     {260, 300, 0x2005, 0x13}, {260, 301, 0x2005, 0x27}, {261, 100, 0x2000, 0x90},
    {261, 200, 0x2002, -1},   {261, 340, 0x2001, 0x00}, {0, 0, 0x2001, 0x1E},
};

enum class ERun { OneSpanPerAccess, DotByDot, RandomSpans };

// Runs the scene through the script for three frames and to a mid-line position, returning
// what the reads saw.
std::vector<uint8_t> Drive(CDotPpuRig& rig, ERun run)
{
    std::mt19937 random(7);
    auto runTo = [&](int line, int dot) {
        if (run != ERun::RandomSpans) {
            rig.RunToPosition(line, dot, run == ERun::DotByDot);
            return;
        }
        while (rig.m_ppu.Line() != line || rig.m_ppu.LineDot() != dot) {
            int distance = (line - rig.m_ppu.Line()) * CDotPpu::LINE_DOTS + dot - rig.m_ppu.LineDot();
            if (distance <= 0) {
                distance += CDotPpuRig::FRAME_DOTS;
            }
            const int span = std::max(1, std::min<int>(distance - 1, static_cast<int>(random() % 900) + 1));
            rig.m_ppu.RunTo(rig.m_ppu.Dot() + span);
        }
    };
    std::vector<uint8_t> reads;
    for (int frame = 0; frame < 3; ++frame) {
        for (const Access& access : SCRIPT) {
            runTo(access.line, access.dot);
            if (access.value < 0) {
                reads.push_back(rig.Read(access.address));
            } else {
                rig.Write(access.address, static_cast<uint8_t>(access.value));
            }
        }
    }
    runTo(120, 77);
    return reads;
}

struct SceneCase {
    const char* name;
    uint32_t seed;
    uint8_t control;
};

void PrintTo(const SceneCase& c, std::ostream* out)
{
    *out << c.name;
}

class FastPathTest : public ::testing::TestWithParam<SceneCase> {};

TEST_P(FastPathTest, CatchUpInAnySpansEqualsRunningDotByDot)
{
    const SceneCase& c = GetParam();
    CDotPpuRig byDot;
    CA12Log byDotRises;
    CPpuLog byDotFetches;
    byDot.m_banks.a12Watcher = &byDotRises;
    byDot.m_banks.ppuWatcher = &byDotFetches;
    BusyScene(byDot, c.seed, c.control);
    const std::vector<uint8_t> byDotReads = Drive(byDot, ERun::DotByDot);
    ASSERT_GT(byDot.m_ppu.FrameCount(), 3u);
    for (const ERun run : {ERun::OneSpanPerAccess, ERun::RandomSpans}) {
        CDotPpuRig rig;
        CA12Log rises;
        CPpuLog fetches;
        rig.m_banks.a12Watcher = &rises;
        rig.m_banks.ppuWatcher = &fetches;
        BusyScene(rig, c.seed, c.control);
        EXPECT_EQ(Drive(rig, run), byDotReads);
        EXPECT_EQ(rises.m_rises, byDotRises.m_rises);
        EXPECT_TRUE(fetches.m_events == byDotFetches.m_events) << "register writes and tile fetches told to the board";
        EXPECT_TRUE(std::equal(rig.m_ppu.Picture(), rig.m_ppu.Picture() + CDotPpu::WIDTH * CDotPpu::HEIGHT,
                               byDot.m_ppu.Picture()));
        EXPECT_EQ(rig.State(), byDot.State()) << "registers, latches, pipeline, OAM and picture";
    }
}

TEST_P(FastPathTest, WholeLinesLeaveTheDotPathsState)
{
    // Positions a whole line run leaves its state at: after a line's evaluation and fetches,
    // and before the next line's evaluation starts.
    const SceneCase& c = GetParam();
    for (const auto& [line, dot] : {std::pair{106, 300}, std::pair{107, 30}, std::pair{0, 30}}) {
        CDotPpuRig byDot;
        CDotPpuRig byLine;
        for (CDotPpuRig* rig : {&byDot, &byLine}) {
            BusyScene(*rig, c.seed, c.control);
            rig->RunToPosition(100, 0);
        }
        byDot.RunToPosition(line, dot, true);
        byLine.RunToPosition(line, dot);
        EXPECT_EQ(byLine.State(), byDot.State()) << line << ", " << dot;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, FastPathTest,
    ::testing::Values(SceneCase{"SpritesFromTheSecondTable", 1, 0x08}, SceneCase{"BackgroundFromTheSecondTable", 2, 0x10},
                      SceneCase{"TallSprites", 3, 0x20}, SceneCase{"TallSpritesWithNmi", 4, 0xB0}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST(DotPpuFastPath, SceneShowsSpritesBackgroundAndA12Rises)
{
    // Guards the comparison above against a scene that draws nothing.
    CDotPpuRig rig;
    CA12Log rises;
    rig.m_banks.a12Watcher = &rises;
    BusyScene(rig, 1, 0x08);
    Drive(rig, ERun::OneSpanPerAccess);
    const uint16_t* picture = rig.m_ppu.Picture();
    EXPECT_GT(std::count_if(picture, picture + CDotPpu::WIDTH * CDotPpu::HEIGHT,
                            [&](uint16_t pixel) { return pixel != picture[0]; }),
              10000);
    // Sprites from $1000, background from $0000: one rise per line's sprite fetches at least.
    EXPECT_GT(rises.m_rises.size(), 3u * 240u);
}

std::vector<uint8_t> LoadAndSave(const std::vector<uint8_t>& bytes, CDotPpu& ppu, std::string& error)
{
    CStateReader reader;
    if (!reader.Open(bytes, 0, error)) {
        return {};
    }
    if (!ppu.LoadState(reader)) {
        error = reader.Error();
        return {};
    }
    CStateWriter writer(0);
    ppu.SaveState(writer);
    return writer.Finish();
}

TEST(DotPpuState, LoadedUnitRunsOnAsTheOneSavedMidLine)
{
    CDotPpuRig saved;
    BusyScene(saved, 5, 0x08);
    saved.RunToPosition(100, 150);
    CDotPpuRig loaded;
    std::string error;
    EXPECT_EQ(LoadAndSave(saved.State(), loaded.m_ppu, error), saved.State()) << error;
    loaded.m_patterns = saved.m_patterns;
    loaded.m_nameTables = saved.m_nameTables;
    for (CDotPpuRig* rig : {&saved, &loaded}) {
        rig->RunToPosition(99, 0);
    }
    EXPECT_EQ(loaded.State(), saved.State());
}

struct DamageCase {
    const char* name;
    size_t offset;  // into the section
    uint64_t value;
    int bytes;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class DotPpuDamagedStateTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DotPpuDamagedStateTest, ValueTheUnitCannotHoldIsRefused)
{
    const DamageCase& c = GetParam();
    CDotPpuRig rig;
    rig.Warm();
    std::vector<uint8_t> bytes = rig.State();
    PutNumber(bytes, SectionOffset(bytes, StateTag("PPUA")) + c.offset, c.value, c.bytes);
    CDotPpu ppu;
    std::string error;
    EXPECT_TRUE(LoadAndSave(Reseal(bytes), ppu, error).empty());
    EXPECT_FALSE(error.empty());
}

// Offsets: dot 0, line 8, dot in line 10, odd frame 12, frames 13, control 21, mask 22,
// status 23.
INSTANTIATE_TEST_SUITE_P(
    Fields, DotPpuDamagedStateTest,
    ::testing::Values(DamageCase{"LineBeyondTheFrame", 8, 262, 2}, DamageCase{"DotBeyondTheLine", 10, 341, 2},
                      DamageCase{"FlagNotAFlag", 12, 2, 1}, DamageCase{"StatusWithLowBits", 23, 0x81, 1},
                      DamageCase{"NegativeDot", 0, 0x8000000000000000ull, 8}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
