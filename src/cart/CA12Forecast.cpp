#include "cart/CA12Forecast.h"

namespace {
// 8x16 sprites fetch from both pattern tables: every other slot's fetch can give a counted A12
// rise after the slot before kept A12 low.
constexpr int TALL_SPRITE_RISES = 4;
}  // namespace

int64_t CA12Forecast::NextRiseDot(const IPpuFetchSchedule& ppu, int clocks)
{
    const int64_t pending = ppu.PendingWriteDot();
    if (pending != IPpuFetchSchedule::NEVER_DOT) {
        return pending;
    }
    if (!ppu.Fetching()) {
        return IPpuFetchSchedule::NEVER_DOT;
    }
    // Past the rises this line can still give, look again at the start of the line the
    // clocks-th can first come on. Only a first background fetch from $1000 gives the extra
    // rise of a line that starts with A12 held low.
    const int perLine = ppu.TallSprites() ? TALL_SPRITE_RISES : 1;
    const int extra = ppu.BackgroundFromUpperTable() ? 1 : 0;
    const int later = clocks - perLine - extra;
    if (later > 0) {
        return ppu.DotOf(LineOfRise(ppu, later, perLine, extra), 0);
    }
    // Background fetches from the $1000 half raise A12 all along the line: follow every dot.
    if (ppu.BackgroundFromUpperTable()) {
        return ppu.Dot();
    }
    // Otherwise only sprite fetches (dots 257-320 of a rendering line) can raise it.
    const int line = ppu.Line();
    const int preRender = ppu.PreRenderLine();
    const bool renderingLine = line < IPpuFetchSchedule::VISIBLE_LINES || line == preRender;
    if (renderingLine && ppu.LineDot() < IPpuFetchSchedule::FIRST_PREFETCH_DOT) {
        return ppu.LineDot() < IPpuFetchSchedule::FIRST_SPRITE_DOT ? ppu.DotOf(line, IPpuFetchSchedule::FIRST_SPRITE_DOT)
                                                                   : ppu.Dot();
    }
    const int next = line + 1 < IPpuFetchSchedule::VISIBLE_LINES ? line + 1 : line == preRender ? 0 : preRender;
    return ppu.DotOf(next, IPpuFetchSchedule::FIRST_SPRITE_DOT);
}

int CA12Forecast::LineOfRise(const IPpuFetchSchedule& ppu, int rises, int perLine, int preRenderExtra)
{
    constexpr int VISIBLE = IPpuFetchSchedule::VISIBLE_LINES;
    const int preRender = ppu.PreRenderLine();
    int line = ppu.Line() == preRender ? 0 : ppu.Line() + 1;
    for (;;) {
        if (line == preRender) {
            if (rises <= perLine + preRenderExtra) {
                return line;
            }
            rises -= perLine + preRenderExtra;
            line = 0;
        } else if (line >= VISIBLE) {
            // The lines from 240 to the pre-render line fetch nothing.
            line = preRender;
        } else {
            const int lines = (rises + perLine - 1) / perLine;
            if (line + lines <= VISIBLE) {
                return line + lines - 1;
            }
            rises -= (VISIBLE - line) * perLine;
            line = VISIBLE;
        }
    }
}
