#pragma once
#include <cstdint>

#include "cart/IPpuFetchSchedule.h"

// The MMC3's forecast of its scanline counter's clocks: no later than the master dot of the
// clocks-th next counted rise of address line A12 (a rise after A12 was low for at least LOW_DOTS
// dots, so the short falls between fetches do not count), or than a pending register write
// that may move A12 or switch the fetches. NEVER_DOT while rendering is off and no write is
// pending: then only register accesses move A12, and those catch the picture unit up anyway.
// Between those falls a line's fetches give at most one counted rise, four with 8x16 sprites
// from both tables, and with the background from $1000 one more on a line that starts after A12
// was held low (the pre-render line after vertical blank, or a line on which rendering was
// turned on).
class CA12Forecast {
public:
    // A12 must have stayed low over three falls of the CPU clock (one per three dots) for a
    // rise to count: longer than the 4 dots between two pattern fetches, and than the 9 dots of
    // name-table fetches between the prefetched tiles and the next line's first one.
    static constexpr int64_t LOW_DOTS = 10;

    static int64_t NextRiseDot(const IPpuFetchSchedule& ppu, int clocks);

private:
    // The first line on which the `rises`-th counted rise after the current line can come,
    // with `perLine` counted rises at most on a line and `preRenderExtra` more on the
    // pre-render line.
    static int LineOfRise(const IPpuFetchSchedule& ppu, int rises, int perLine, int preRenderExtra);
};
