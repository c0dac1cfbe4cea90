#pragma once
#include "cart/CLatchBoard.h"

// AVE's NINA-03 and NINA-06 (mapper 79): a latch at $4100-$5FFF, written where address bit 8
// is set ($4100-$41FF, $4300-$43FF ...): bit 3 picks a 32 KB bank, bits 0-2 an 8 KB pattern
// bank. Writes from $8000 reach nothing.
class CNinaBoard final : public CLatchBoard<CNinaBoard> {
public:
    explicit CNinaBoard(const CBoardMemory& memory) : CLatchBoard(memory, false) {}

    // Every 1 KB page of $4000-$5FFF.
    uint16_t IoPages() const override { return 0x00FF; }
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;

protected:
    void UpdateBanks() override;
};
