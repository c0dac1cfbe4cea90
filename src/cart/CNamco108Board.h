#pragma once
#include "cart/CBoard.h"

// Namco 108 (mapper 206; the DxROM and NAMCOT boards): the MMC3's bank registers without its
// modes, mirroring control, RAM or interrupt. $8000 (even addresses up to $9FFF) selects a
// register, $8001 (odd) writes it: R0 and R1 choose the 2 KB pattern banks at $0000 and $0800,
// R2-R5 the 1 KB banks at $1000-$1C00 (six bits), R6 and R7 the 8 KB PRG banks at $8000 and
// $A000 (four bits); $C000 and $E000 hold the last two. The mirroring is the board's wiring.
// The family's other boards vary how the pattern banks and the name tables follow them.
class CNamco108Board : public CBoardBase<CNamco108Board> {
public:
    using CBoardBase::CBoardBase;

    void PowerOn() override;
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void UpdateBanks() override;
    virtual void MapChr();
    virtual void MapNameTables() { SetMirroring(m_memory.mirroring); }
    // The bank behind 1 KB pattern page `slot` as R0-R5 choose it (a 2 KB register's low bit
    // from the page).
    uint8_t ChrBankOf(int slot) const;

    uint8_t m_select = 0;
    uint8_t m_banks[8] = {};
};
