#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DotPpuRig.h"

namespace {

// Counts rises of A12 as an MMC3 does: only after A12 was low for at least 10 dots.
class CCountedA12Log : public IA12Watcher {
public:
    void OnA12Rise(int64_t dot) override
    {
        if (dot - m_nFall >= 10) {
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

class A12ForecastTest : public ::testing::TestWithParam<ForecastCase> {};

// From positions all over two frames, the forecast of the k-th counted rise never comes after
// that rise (a later forecast would let the board's interrupt come late).
TEST_P(A12ForecastTest, NeverComesAfterTheRise)
{
    CDotPpuRig recorded;
    CDotPpuRig forecast;
    CCountedA12Log rises;
    recorded.m_banks.a12Watcher = &rises;
    for (CDotPpuRig* rig : {&recorded, &forecast}) {
        rig->Warm();
        GetParam().scene(*rig);
    }
    const int64_t start = recorded.m_ppu.Dot();
    recorded.m_ppu.RunTo(start + 3 * CDotPpuRig::FRAME_DOTS);
    ASSERT_GT(rises.m_rises.size(), 300u);
    for (int64_t dot = start; dot < start + 2 * CDotPpuRig::FRAME_DOTS; dot += 29) {
        forecast.m_ppu.RunTo(dot);
        const auto next = std::lower_bound(rises.m_rises.begin(), rises.m_rises.end(), dot);
        for (int clocks = 1; clocks <= 40 && next + clocks - 1 < rises.m_rises.end(); ++clocks) {
            ASSERT_LE(forecast.m_ppu.NextA12RiseDot(clocks), next[clocks - 1])
                << "from line " << forecast.m_ppu.Line() << " dot " << forecast.m_ppu.LineDot() << ", rise "
                << clocks;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, A12ForecastTest,
                         ::testing::Values(ForecastCase{"BackgroundAtUpperTable", BackgroundAtUpperTable},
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
