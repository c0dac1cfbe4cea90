#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DotPpuRig.h"
#include "state/CStateReader.h"

// The sprite output units across forced blank: each keeps the row, x counter and mode its
// slot's fetch gave it, counts in forced blank, shifts only while rendering is on, and starts
// counting only at a dot 339 with rendering on.
namespace {

constexpr uint8_t SPRITE_Y = 50;  // drawn on lines 51 onwards
constexpr int LINE = SPRITE_Y + 1;
constexpr uint8_t SHOW_ALL = 0x1E;
constexpr uint16_t BACKDROP = 0x0F;
constexpr uint16_t SPRITE = 0x16;

// A $2001 write made as (line, dot) is the next dot to run; it takes effect two dots later.
struct MaskWrite {
    int line;
    int dot;
    uint8_t mask;
};

// Sprite 0 at (x, SPRITE_Y), each row of its tile `row` (colour 1), every other sprite below
// the picture; a solid background (tile 1) or a transparent one (tile 0); rendering on.
void Scene(CDotPpuRig& rig, uint8_t x, uint8_t row, uint8_t backgroundTile)
{
    rig.SetTile(0, 1, 0xFF, 0x00);
    rig.SetTile(0, 3, row, 0x00);
    rig.FillNameTable(0, backgroundTile);
    rig.FillNameTable(1, backgroundTile);
    rig.Warm();
    for (int i = 1; i < 64; ++i) {
        rig.SetSprite(i, 0xF0, 0, 0, 0);
    }
    rig.SetSprite(0, SPRITE_Y, 3, 0, x);
    rig.Write(0x2003, 0);
    rig.WritePalette(0, 0x0F);
    rig.WritePalette(1, 0x21);
    rig.WritePalette(0x11, 0x16);
    rig.SetAddress(0);
    rig.Write(0x2001, SHOW_ALL);
}

void Switch(CDotPpuRig& rig, const std::vector<MaskWrite>& writes)
{
    for (const MaskWrite& write : writes) {
        rig.RunToPosition(write.line, write.dot);
        rig.Write(0x2001, write.mask);
    }
}

struct DrawCase {
    const char* name;
    uint8_t x;
    uint8_t row;
    std::vector<MaskWrite> writes;
    std::vector<std::pair<int, int>> drawn;  // (x, line) showing the sprite
    std::vector<std::pair<int, int>> blank;  // (x, line) showing the backdrop
};

void PrintTo(const DrawCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpriteUnitsTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SpriteUnitsTest, SpritesDrawFromTheUnitsState)
{
    const DrawCase& c = GetParam();
    CDotPpuRig rig;
    Scene(rig, c.x, c.row, 0);
    Switch(rig, c.writes);
    rig.RunToPosition(LINE + 3, 0);
    for (const auto& [x, line] : c.drawn) {
        EXPECT_EQ(rig.Pixel(x, line), SPRITE) << x << ", " << line;
    }
    for (const auto& [x, line] : c.blank) {
        EXPECT_EQ(rig.Pixel(x, line), BACKDROP) << x << ", " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteUnitsTest,
    ::testing::Values(
        DrawCase{"RenderingOnThroughout", 100, 0xFF, {}, {{100, LINE}, {107, LINE}}, {{99, LINE}, {108, LINE}}},
        // The line's fetches loaded the sprite; dot 339 in forced blank left the unit halted, so
        // it draws on the first pixel rendered. The next line's fetches set things right again.
        DrawCase{"Dot339InForcedBlankDrawsAtOnce",
                 200,
                 0xFF,
                 {{SPRITE_Y, 328, 0x00}, {LINE, 98, SHOW_ALL}},
                 {{99, LINE}, {106, LINE}, {200, LINE + 1}},
                 {{107, LINE}, {200, LINE}, {99, LINE + 1}}},
        DrawCase{"CounterCountsThroughForcedBlank",
                 100,
                 0xFF,
                 {{LINE, 8, 0x00}, {LINE, 48, SHOW_ALL}},
                 {{100, LINE}, {107, LINE}},
                 {{99, LINE}, {108, LINE}}},
        // The counter reached 0 in forced blank: the unit halted there with its row whole.
        DrawCase{"HaltedInForcedBlankKeepsItsRow",
                 30,
                 0x80,
                 {{LINE, 8, 0x00}, {LINE, 48, SHOW_ALL}},
                 {{49, LINE}},
                 {{50, LINE}, {57, LINE}}},
        // Pixels 105-108 drawn, 109-118 in forced blank, the row's last four from 119.
        DrawCase{"RowPausesInForcedBlank",
                 105,
                 0xFF,
                 {{LINE, 108, 0x00}, {LINE, 118, SHOW_ALL}},
                 {{105, LINE}, {108, LINE}, {119, LINE}, {122, LINE}},
                 {{123, LINE}}},
        // The row's last four pixels fall past x 255; horizontal blank holds them and forced blank
        // through the fetches keeps the row: back on before dot 339, the unit at 0 halts at once.
        DrawCase{"RowCutByHorizontalBlankFinishesOnTheNextLine",
                 252,
                 0x0F,
                 {{LINE, 256, 0x00}, {LINE, 330, SHOW_ALL}},
                 {{0, LINE + 1}, {3, LINE + 1}},
                 {{255, LINE}, {4, LINE + 1}, {252, LINE + 1}}},
        // Slot 0's fetch fell in forced blank: it keeps its drawn-out row for one line.
        DrawCase{"SkippedFetchLeavesTheOldRowDrawnOut",
                 20,
                 0xFF,
                 {{LINE, 250, 0x00}, {LINE, 300, SHOW_ALL}},
                 {{20, LINE}, {20, LINE + 2}},
                 {{0, LINE + 1}, {20, LINE + 1}}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Sprite 0 drawn from a stale unit over a solid background hits like any other.
struct HitCase {
    const char* name;
    uint8_t x;
    std::vector<MaskWrite> writes;
    int hitLine;
    int hitX;
};

void PrintTo(const HitCase& c, std::ostream* out)
{
    *out << c.name;
}

const HitCase HIT_CASES[] = {
    // Pixel 255 never hits; the seven pixels after it, held over horizontal blank, do.
    {"X255HitsWithTheRestOfItsRowOnTheNextLine", 255, {{LINE, 256, 0x00}, {LINE, 330, SHOW_ALL}}, LINE + 1, 0},
    {"DrawnAtOnceAfterDot339InForcedBlank", 200, {{SPRITE_Y, 328, 0x00}, {LINE, 98, SHOW_ALL}}, LINE, 99},
};

class StaleSpriteZeroTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(StaleSpriteZeroTest, HitRisesTheDotAfterItsPixel)
{
    // A read runs the unit on past its start, so each read gets a unit of its own.
    const HitCase& c = GetParam();
    for (const int dot : {c.hitX, c.hitX + 1}) {
        CDotPpuRig rig;
        Scene(rig, c.x, 0xFF, 1);
        Switch(rig, c.writes);
        rig.RunToPosition(c.hitLine, dot);
        EXPECT_EQ(rig.Read(0x2002) & 0x40, dot > c.hitX ? 0x40 : 0) << "read from dot " << dot;
    }
}

// A CPU polling $2002 through the switches: reads made ahead give what reads after running give.
TEST_P(StaleSpriteZeroTest, ReadsAheadEqualReadsAfterRunning)
{
    const HitCase& c = GetParam();
    CDotPpuRig ahead;
    CDotPpuRig run;
    for (CDotPpuRig* rig : {&ahead, &run}) {
        Scene(*rig, c.x, 0xFF, 1);
        rig->RunToPosition(SPRITE_Y - 1, 0);
    }
    std::vector<MaskWrite> writes = c.writes;
    writes.push_back({c.hitLine + 1, 0, SHOW_ALL});
    int64_t dot = run.m_ppu.Dot();
    for (const MaskWrite& write : writes) {
        CDotPpuRig probe;
        probe.m_ppu = run.m_ppu;
        probe.RunToPosition(write.line, write.dot);
        // Each read runs the unit two dots on: both stop short of the write.
        for (; dot + 2 < probe.m_ppu.Dot(); dot += 3) {
            run.m_ppu.RunTo(dot);
            const uint8_t expected = run.Read(0x2002);
            ASSERT_EQ(ahead.m_ppu.ReadStatusAhead(dot).value, expected) << "at dot " << dot;
        }
        for (CDotPpuRig* rig : {&ahead, &run}) {
            rig->m_ppu.RunTo(probe.m_ppu.Dot());
            rig->Write(0x2001, write.mask);
        }
    }
    EXPECT_EQ(ahead.State(), run.State());
    EXPECT_EQ(run.Read(0x2002) & 0x40, 0x40);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleSpriteZeroTest, ::testing::ValuesIn(HIT_CASES),
                         [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

// A state saved in forced blank, with the units stale, halfway through a row: the loaded unit
// draws the rest of the row where the saved one does.
TEST(DotPpuSpriteUnits, StaleUnitsRunOnFromALoadedState)
{
    CDotPpuRig saved;
    Scene(saved, 105, 0xFF, 0);
    Switch(saved, {{LINE, 108, 0x00}});
    saved.RunToPosition(LINE, 114);
    CDotPpuRig loaded;
    loaded.m_patterns = saved.m_patterns;
    loaded.m_nameTables = saved.m_nameTables;
    const std::vector<uint8_t> bytes = saved.State();
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 0, error)) << error;
    ASSERT_TRUE(loaded.m_ppu.LoadState(reader)) << reader.Error();
    for (CDotPpuRig* rig : {&saved, &loaded}) {
        Switch(*rig, {{LINE, 118, SHOW_ALL}});
        rig->RunToPosition(LINE + 1, 0);
        EXPECT_EQ(rig->Pixel(119, LINE), SPRITE);
        EXPECT_EQ(rig->Pixel(123, LINE), BACKDROP);
    }
    EXPECT_EQ(loaded.State(), saved.State());
}

}  // namespace
