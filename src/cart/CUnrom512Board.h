#pragma once
#include "cart/CLatchBoard.h"

// UNROM 512 (mapper 30): a latch from writes to $8000-$FFFF: bits 0-4 pick the 16 KB bank at
// $8000 ($C000 holds the last), bits 5-6 the 8 KB pattern bank of 32 KB RAM, and bit 7 the
// screen when header byte 6's bits 3 and 0 are %10 (one screen, switched). %00 wires horizontal
// mirroring, %01 vertical, %11 four screens.
class CUnrom512Board final : public CLatchBoard<CUnrom512Board> {
public:
    explicit CUnrom512Board(const CBoardMemory& memory) : CLatchBoard(memory, false) {}

protected:
    void UpdateBanks() override;
};
