#pragma once
#include "cart/CNamcot3433Board.h"

// NAMCOT-3453 (mapper 154): the mapper-88 board whose writes to $8000-$FFFF also choose the
// one name table shown, by bit 6.
class CNamcot3453Board final : public CBoardBase<CNamcot3453Board, CNamcot3433Board> {
public:
    using CBoardBase::CBoardBase;

    void PowerOn() override;
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void MapNameTables() override;

private:
    bool m_bHighTable = false;
};
