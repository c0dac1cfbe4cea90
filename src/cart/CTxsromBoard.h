#pragma once
#include "cart/CMmc3Board.h"

// TxSROM (mapper 118; the TKSROM and TLSROM boards): an MMC3 whose name tables follow the
// pattern banks instead of $A000: bit 7 of the bank that the page at $0000 + i * $400 takes
// chooses the console's name-table page behind name table i (so R0 and R1 choose two tables
// each, or with CHR inversion R2-R5 one each).
class CTxsromBoard final : public CBoardBase<CTxsromBoard, CMmc3Board> {
public:
    using CBoardBase::CBoardBase;

protected:
    void MapNameTables() override;
};
