#include <gtest/gtest.h>

#include <vector>

#include "DotPpuRig.h"

namespace {

std::vector<CPpuLog::Event> FetchesOfLine(const CPpuLog& log, int64_t lineStart)
{
    std::vector<CPpuLog::Event> fetches;
    for (const CPpuLog::Event& event : log.m_events) {
        if (event.value < 0 && event.dot >= lineStart && event.dot < lineStart + CDotPpu::LINE_DOTS) {
            fetches.push_back(event);
        }
    }
    return fetches;
}

// A line's background name fetches: 32 tiles from dot 1 (tiles 2-33 of its row, as the line
// before fetched tiles 0 and 1, into the next name table past tile 31), the next line's first
// two tiles from dot 321, and the two that end the line at 337 and 339, whether the unit runs
// the line dot by dot or at once.
TEST(DotPpuWatcher, ToldOfEveryTileNameFetchOfALine)
{
    for (const bool stepwise : {true, false}) {
        CDotPpuRig rig;
        CPpuLog log;
        rig.m_banks.ppuWatcher = &log;
        rig.Warm();
        rig.Write(0x2001, 0x08);
        rig.RunToPosition(20, 0);
        const int64_t lineStart = rig.m_ppu.Dot();
        rig.RunToPosition(21, 0, stepwise);
        const std::vector<CPpuLog::Event> fetches = FetchesOfLine(log, lineStart);
        ASSERT_EQ(fetches.size(), 36u) << (stepwise ? "dot by dot" : "whole line");
        // Scroll 0: lines 16-23 fetch tile row 2.
        for (int tile = 0; tile < 32; ++tile) {
            const int name = tile < 30 ? 0x2042 + tile : 0x2440 + tile - 30;
            EXPECT_EQ(fetches[tile], (CPpuLog::Event{name, -1, lineStart + 1 + 8 * tile})) << tile;
        }
        EXPECT_EQ(fetches[32], (CPpuLog::Event{0x2040, -1, lineStart + 321}));
        EXPECT_EQ(fetches[33], (CPpuLog::Event{0x2041, -1, lineStart + 329}));
        EXPECT_EQ(fetches[34], (CPpuLog::Event{0x2042, -1, lineStart + 337}));
        EXPECT_EQ(fetches[35], (CPpuLog::Event{0x2042, -1, lineStart + 339}));
    }
}

TEST(DotPpuWatcher, NoFetchesWithRenderingOffOrOutsideTheRenderingLines)
{
    CDotPpuRig rig;
    CPpuLog log;
    rig.m_banks.ppuWatcher = &log;
    rig.Warm();
    rig.RunToPosition(100, 0);
    EXPECT_TRUE(log.m_events.empty());
    rig.Write(0x2001, 0x10);
    rig.RunToPosition(241, 0);
    log.m_events.clear();
    rig.RunToPosition(CDotPpu::PRE_RENDER_LINE, 0);
    EXPECT_EQ(log.m_events.size(), 0u);
}

// Every write reaches the board with its register and dot, including those the unit itself
// ignores after reset (the board sees the CPU's bus, not the unit's registers).
TEST(DotPpuWatcher, ToldOfEveryRegisterWrite)
{
    CDotPpuRig rig;
    CPpuLog log;
    rig.m_banks.ppuWatcher = &log;
    rig.Write(0x2000, 0x20);
    rig.Warm();
    const int64_t dot = rig.m_ppu.Dot();
    rig.Write(0x2005, 0x12);
    rig.Write(0x3FFF, 0x34);
    rig.Read(0x2002);
    const std::vector<CPpuLog::Event> expected = {{0, 0x20, 0}, {5, 0x12, dot}, {7, 0x34, dot}};
    EXPECT_TRUE(log.m_events == expected);
}

}  // namespace
