#pragma once
#include <array>

#include "cart/CMmc3Board.h"

// TQROM (mapper 119): an MMC3 with pattern ROM and 8 KB of pattern RAM on the board: bit 6 of
// a pattern bank chooses the RAM (its 1 KB page in bits 0-2) over the ROM (bits 0-5). The RAM
// is the board's, kept in its state section.
class CTqromBoard final : public CBoardBase<CTqromBoard, CMmc3Board> {
public:
    static constexpr size_t RAM_SIZE = 0x2000;

    using CBoardBase::CBoardBase;

protected:
    void SaveRegisters(CStateWriter& writer) const override;
    void LoadRegisters(CStateReader& reader) override;
    void MapChrBank(int slot, uint8_t bank) override;

private:
    std::array<uint8_t, RAM_SIZE> m_chrRam{};
};
