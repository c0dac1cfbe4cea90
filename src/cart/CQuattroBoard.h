#pragma once
#include "cart/CBoard.h"

// Codemasters' Quattro boards (mapper 232, BF9096): writes to $8000-$BFFF pick a 64 KB block
// by bits 3-4 (swapped on the Aladdin Deck Enhancer, submapper 1), writes to $C000-$FFFF a
// 16 KB page of it by bits 0-1 for $8000; $C000 holds the block's last page.
class CQuattroBoard final : public CBoardBase<CQuattroBoard> {
public:
    static constexpr uint8_t ALADDIN = 1;

    using CBoardBase::CBoardBase;

    void PowerOn() override;
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void UpdateBanks() override;

private:
    // The block, 0-3, and the page within it, 0-3.
    uint8_t m_block = 0;
    uint8_t m_page = 0;
};
