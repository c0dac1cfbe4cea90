#pragma once
#include "cart/CBoard.h"

// Mapper 218: up to 32 KB of PRG ROM and no pattern memory of its own. The console's 2 KB of
// name-table RAM serves as pattern RAM too, its A10 wired to one of the picture unit's address
// lines A10-A13 as header byte 6 says (bits 3 and 0): %00 A11, %01 A10, %10 A12 (one screen,
// the low page), %11 A13 (one screen, the high page; pattern tables in the low one).
class CMagicFloorBoard final : public CBoardBase<CMagicFloorBoard> {
public:
    using CBoardBase::CBoardBase;

    bool HasRegisters() const override { return false; }

protected:
    void SaveRegisters(CStateWriter& /*writer*/) const override {}
    void LoadRegisters(CStateReader& /*reader*/) override {}
    void UpdateBanks() override;
};
