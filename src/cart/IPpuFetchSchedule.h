#pragma once
#include <cstdint>

// The picture unit's fetch schedule as a board forecasting its interrupt sees it: where the
// unit is, which pattern tables its fetches take, and when a frame position comes next. While
// rendering is on, lines 0-239 and the pre-render line fetch the background tiles at dots
// 1-256 and 321-336 and the sprites at dots 257-320; other lines fetch nothing.
class IPpuFetchSchedule {
public:
    static constexpr int64_t NEVER_DOT = INT64_MAX;
    static constexpr int VISIBLE_LINES = 240;
    static constexpr int FIRST_SPRITE_DOT = 257;
    static constexpr int FIRST_PREFETCH_DOT = 321;

    // The master dot count of the next dot to run, and its frame position.
    virtual int64_t Dot() const = 0;
    virtual int Line() const = 0;
    virtual int LineDot() const = 0;
    virtual int PreRenderLine() const = 0;
    // The master dot at which frame position (line, lineDot) next starts, from Dot() on.
    virtual int64_t DotOf(int line, int lineDot) const = 0;
    // Rendering on: the fetches run.
    virtual bool Fetching() const = 0;
    virtual bool BackgroundFromUpperTable() const = 0;
    // 8x16 sprites, each fetched from the table its tile number chooses.
    virtual bool TallSprites() const = 0;
    // The first dot at which a register write already made still takes effect (a $2001 write
    // that may switch the fetches, a second $2006 write that puts v on the address bus), or
    // NEVER_DOT: until then the schedule above holds.
    virtual int64_t PendingWriteDot() const = 0;

protected:
    ~IPpuFetchSchedule() = default;
};
