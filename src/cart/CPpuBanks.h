#pragma once
#include <cstdint>

class IA12Watcher;
class IPatternWatcher;
class IPpuWatcher;

// The picture unit's side of a cartridge board, as tables of 1 KB pages that the picture unit
// reads and writes directly: pattern memory $0000-$1FFF in eight pages and the name tables
// $2000-$2FFF (mirrored up to $3EFF) in four. The board owns the table and fills it; a board
// with bank switching changes the pointers, never the picture unit.
struct CPpuBanks {
    static constexpr int PAGE_SIZE = 0x400;

    uint8_t* pattern[8] = {};
    // Pattern RAM takes writes through $2007, page by page; pattern ROM ignores them.
    bool patternWritable[8] = {};
    // Usually pages of the console's 2 KB of name-table RAM in the board's mirroring.
    uint8_t* nameTable[4] = {};
    // A board that counts rises of the picture unit's address line A12 (a scanline counter)
    // sets this; null for boards that do not look, so the picture unit checks nothing more.
    IA12Watcher* a12Watcher = nullptr;
    // A board whose banks follow the pattern bytes read (the tile latches) sets this; null for
    // the others.
    IPatternWatcher* patternWatcher = nullptr;
    // A board that watches register writes and background tile fetches sets this; null for
    // the others.
    IPpuWatcher* ppuWatcher = nullptr;
};
