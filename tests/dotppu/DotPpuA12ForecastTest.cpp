#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DotPpuRig.h"
#include "cart/CA12Forecast.h"

namespace {

// Counts rises of A12 as an MMC3 does: only after A12 was low long enough.
class CCountedA12Log : public IA12Watcher {
public:
    void OnA12Rise(int64_t dot) override
    {
        if (dot - m_nFall >= CA12Forecast::LOW_DOTS) {
            m_rises.push_back(dot);
        }
    }
    void OnA12Fall(int64_t dot) override { m_nFall = dot; }

    std::vector<int64_t> m_rises;
    int64_t m_nFall = 0;
};

struct ForecastCase {
    const char* name;
    // Sets the scene up on a warm unit and leaves it where the forecasts start.
    std::function<void(CDotPpuRig&)> scene;
};

void PrintTo(const ForecastCase& c, std::ostream* out)
{
    *out << c.name;
}

// Background from $1000, sprites from $0000, every sprite below the picture: a counted rise at
// each line's first prefetch, and at the pre-render line's first fetch after vertical blank.
void BackgroundAtUpperTable(CDotPpuRig& rig)
{
    rig.Write(0x2000, 0x10);
    rig.Write(0x2001, 0x18);
    rig.RunToPosition(CDotPpu::PRE_RENDER_LINE, 2);
}

// 8x16 sprites, eight on each of lines 1-128 taking the two tables in turn, and the empty
// slots' tile $FF below: up to four counted rises a line.
void TallSpritesFromBothTables(CDotPpuRig& rig)
{
    for (int i = 0; i < 64; ++i) {
        rig.SetSprite(i, static_cast<uint8_t>(i / 8 * 16), static_cast<uint8_t>(0x10 | (i & 1)), 0,
                      static_cast<uint8_t>(i * 4));
    }
    rig.Write(0x2003, 0);
    rig.Write(0x2000, 0x20);
    rig.Write(0x2001, 0x18);
    rig.RunToPosition(CDotPpu::VBLANK_LINE, 10);
}

void TallSpritesWithBackgroundAtUpperTable(CDotPpuRig& rig)
{
    TallSpritesFromBothTables(rig);
    rig.Write(0x2000, 0x30);
}

// Rendering turned on mid-line with the address bus resting low: the line's next background
// fetch counts as well as its prefetch.
void RenderingTurnedOnMidLine(CDotPpuRig& rig)
{
    rig.Write(0x2000, 0x10);
    rig.RunToPosition(100, 180);
    rig.Write(0x2001, 0x18);
}

// Sprites from $1000, the background from $0000, rendering turned on mid-line with the address
// bus resting high ($3F00) or low.
void SpritesAtUpperTableTurnedOnMidLine(CDotPpuRig& rig, uint16_t address)
{
    rig.Write(0x2000, 0x08);
    rig.SetAddress(address);
    rig.RunToPosition(100, 180);
    rig.Write(0x2001, 0x18);
}

// Sprites from $1000, the background from $0000, rendering on since the frame began: one
// counted rise a line, at its first sprite pattern fetch.
void SpritesAtUpperTable(CDotPpuRig& rig)
{
    rig.Write(0x2000, 0x08);
    rig.Write(0x2001, 0x18);
    rig.RunToPosition(CDotPpu::VBLANK_LINE, 10);
}

// Two units through the same scene: one has recorded the counted rises of the three frames
// from where the scene left it, the other is still there for the forecasts.
struct CRecordedScene {
    explicit CRecordedScene(const std::function<void(CDotPpuRig&)>& scene)
    {
        recorded.m_banks.a12Watcher = &rises;
        for (CDotPpuRig* rig : {&recorded, &forecast}) {
            rig->Warm();
            scene(*rig);
        }
        start = recorded.m_ppu.Dot();
        recorded.m_ppu.RunTo(start + 3 * CDotPpuRig::FRAME_DOTS);
    }
    // The first counted rise at or after `dot`.
    std::vector<int64_t>::const_iterator NextRise(int64_t dot) const
    {
        return std::lower_bound(rises.m_rises.begin(), rises.m_rises.end(), dot);
    }

    CDotPpuRig recorded;
    CDotPpuRig forecast;
    CCountedA12Log rises;
    int64_t start = 0;
};

class A12ForecastTest : public ::testing::TestWithParam<ForecastCase> {};

// From positions all over two frames, the forecast of the k-th counted rise never comes after
// that rise (a later forecast would let the board's interrupt come late).
TEST_P(A12ForecastTest, NeverComesAfterTheRise)
{
    CRecordedScene scene(GetParam().scene);
    CDotPpuRig& forecast = scene.forecast;
    ASSERT_GT(scene.rises.m_rises.size(), 300u);
    for (int64_t dot = scene.start; dot < scene.start + 2 * CDotPpuRig::FRAME_DOTS; dot += 29) {
        forecast.m_ppu.RunTo(dot);
        const auto next = scene.NextRise(dot);
        for (int clocks = 1; clocks <= 40 && next + clocks - 1 < scene.rises.m_rises.end(); ++clocks) {
            ASSERT_LE(CA12Forecast::NextRiseDot(forecast.m_ppu, clocks), next[clocks - 1])
                << "from line " << forecast.m_ppu.Line() << " dot " << forecast.m_ppu.LineDot() << ", rise "
                << clocks;
        }
    }
}

// Where only the sprite fetches raise A12, the forecast finds the line of the rise or the one
// before it (the current line is counted as if it could still give one, and so is the last
// visible line before vertical blank): it is never two lines early, and never two lines and a
// vertical blank early across one, however many rises ahead it looks. A forecast that gave up
// and answered "now" would pass the test above but not this one.
TEST(A12Forecast, ComesWithinTwoLinesOfTheRiseWhenOnlySpritesRaiseA12)
{
    CRecordedScene scene(SpritesAtUpperTable);
    CDotPpuRig& forecast = scene.forecast;
    ASSERT_GT(scene.rises.m_rises.size(), 600u);
    for (int64_t dot = scene.start; dot < scene.start + 2 * CDotPpuRig::FRAME_DOTS; dot += 37) {
        forecast.m_ppu.RunTo(dot);
        const auto next = scene.NextRise(dot);
        const int64_t blankStart = forecast.m_ppu.DotOf(CDotPpu::HEIGHT, 0);
        for (int clocks = 1; clocks <= 40; ++clocks) {
            const int64_t rise = next[clocks - 1];
            const int lines = 2 + (rise > blankStart ? CDotPpu::LINES - CDotPpu::HEIGHT : 0);
            ASSERT_GT(CA12Forecast::NextRiseDot(forecast.m_ppu, clocks), rise - lines * CDotPpu::LINE_DOTS)
                << "from line " << forecast.m_ppu.Line() << " dot " << forecast.m_ppu.LineDot() << ", rise "
                << clocks;
        }
    }
}

TEST(A12Forecast, NeverWithRenderingOffUntilAWriteIsDue)
{
    CDotPpuRig rig;
    rig.Warm();
    rig.Write(0x2000, 0x08);
    rig.RunToPosition(100, 0);
    EXPECT_EQ(CA12Forecast::NextRiseDot(rig.m_ppu, 1), IPpuFetchSchedule::NEVER_DOT);
    // A $2001 write reaches rendering two dots on, a second $2006 write v three dots on.
    rig.Write(0x2001, 0x18);
    EXPECT_EQ(CA12Forecast::NextRiseDot(rig.m_ppu, 1), rig.m_ppu.Dot() + 2);
    rig.Write(0x2001, 0x00);
    rig.RunToPosition(120, 0);
    rig.Write(0x2006, 0x10);
    rig.Write(0x2006, 0x00);
    EXPECT_EQ(CA12Forecast::NextRiseDot(rig.m_ppu, 1), rig.m_ppu.Dot() + 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, A12ForecastTest,
                         ::testing::Values(ForecastCase{"BackgroundAtUpperTable", BackgroundAtUpperTable},
                                           ForecastCase{"SpritesAtUpperTable", SpritesAtUpperTable},
                                           ForecastCase{"TallSprites", TallSpritesFromBothTables},
                                           ForecastCase{"TallSpritesBackgroundUpper",
                                                        TallSpritesWithBackgroundAtUpperTable},
                                           ForecastCase{"RenderingOnMidLine", RenderingTurnedOnMidLine},
                                           ForecastCase{"SpritesUpperOnMidLineBusHigh",
                                                        [](CDotPpuRig& rig) {
                                                            SpritesAtUpperTableTurnedOnMidLine(rig, 0x3F00);
                                                        }},
                                           ForecastCase{"SpritesUpperOnMidLineBusLow",
                                                        [](CDotPpuRig& rig) {
                                                            SpritesAtUpperTableTurnedOnMidLine(rig, 0x0000);
                                                        }}),
                         [](const ::testing::TestParamInfo<ForecastCase>& info) { return std::string(info.param.name); });

}  // namespace
