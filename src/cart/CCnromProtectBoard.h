#pragma once
#include "cart/CLatchBoard.h"

// CNROM with protection diodes (mapper 185): 16 or 32 KB of PRG ROM and one 8 KB pattern bank
// that the latch enables or cuts off; cut off, pattern reads see the undriven bus ($FF). NES 2.0
// submappers 4-7 name the value of latch bits 0-1 that enables it; without one, the pattern ROM
// is enabled when latch bits 0-3 are not all clear and the latch is not $13.
class CCnromProtectBoard final : public CLatchBoard<CCnromProtectBoard> {
public:
    explicit CCnromProtectBoard(const CBoardMemory& memory) : CLatchBoard(memory, false) {}

    bool ChrEnabled() const;

protected:
    void UpdateBanks() override;
};
