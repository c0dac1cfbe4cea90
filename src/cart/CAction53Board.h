#pragma once
#include "cart/CBoard.h"

// Action 53 (mapper 28), the multicart board of homebrew compilations. A write to $5000-$5FFF
// selects one of four registers by bits 7 and 0; writes to $8000-$FFFF load it:
//   $00: pattern bank (bits 0-1, 8 KB of 32 KB RAM); $01: inner PRG bank (bits 0-3);
//   $80: mode: mirroring (bits 0-1: one screen low or high, vertical, horizontal), PRG mode
//        (bits 2-3: 0-1 32 KB, 2 $8000 fixed, 3 $C000 fixed) and game size (bits 4-5: 32-256 KB);
//   $81: outer PRG bank (32 KB units).
// In the one-screen modes, bit 4 of a write to $00 or $01 picks the screen too.
class CAction53Board final : public CBoardBase<CAction53Board> {
public:
    using CBoardBase::CBoardBase;

    void PowerOn() override;
    // $5000-$5FFF.
    uint16_t IoPages() const override { return 0x00F0; }
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void UpdateBanks() override;

private:
    // The 16 KB bank that $8000 (half 0) or $C000 (half 1) shows.
    int PrgBank(int half) const;

    // The register that writes from $8000 load, 0-3 ($00, $01, $80, $81).
    uint8_t m_select = 0;
    uint8_t m_chr = 0;
    uint8_t m_inner = 0;
    uint8_t m_mode = 0;
    uint8_t m_outer = 0;
};
