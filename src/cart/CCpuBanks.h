#pragma once
#include <cstdint>

// The CPU's side of a cartridge board: $6000-$FFFF as five 8 KB pages that the CPU's bus reads
// directly ([0] is $6000, [1] $8000 ... [4] $E000). A null page reads as open bus; a page is
// written only when it is marked writable. A board with bank switching changes the pointers.
struct CCpuBanks {
    static constexpr uint16_t FIRST_ADDRESS = 0x6000;
    static constexpr int PAGE_SHIFT = 13;
    static constexpr uint16_t PAGE_MASK = 0x1FFF;

    uint8_t* page[5] = {};
    bool writable[5] = {};
    // Set by the bus at each write to a writable page; whoever saves the RAM clears it.
    bool written = false;
    // Writes to $6000-$7FFF reach the board's registers too (a board that keeps its RAM itself).
    bool ramWritesToBoard = false;

    static int PageOf(uint16_t address) { return (address - FIRST_ADDRESS) >> PAGE_SHIFT; }
};
