#pragma once
#include <array>

#include "cart/CMmc3Board.h"

// MMC6 (mapper 4, NES 2.0 submapper 1; the HKROM board): an MMC3 with 1 KB of RAM inside the
// chip at $7000-$7FFF (mirrored), in two 512-byte halves that $A001 enables for reading and
// writing each (bits 5 and 4 the low half, 7 and 6 the high one) while $8000 bit 5 enables the
// RAM. With the RAM disabled $A001 is held at 0 and ignores writes. A half that cannot be read
// reads 0 while the other can; with neither, $7000-$7FFF is open bus, and a half is written
// only while it can be read. Its interrupt comes as the earlier MMC3's does.
//
// The CPU reads the RAM through an 8 KB page that the board composes ($7000-$7FFF from the RAM
// and the halves enabled, $6000-$6FFF reading 0), and writes it through the board, which claims those pages.
class CMmc6Board final : public CBoardBase<CMmc6Board, CMmc3Board> {
public:
    static constexpr int SUBMAPPER = 1;
    static constexpr int32_t RAM_SIZE = 0x400;
    // The 1 KB I/O pages of $7000-$7FFF.
    static constexpr uint16_t RAM_PAGES = 0xF000;

    explicit CMmc6Board(const CBoardMemory& memory);

    void PowerOn() override;
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override;
    // $7000-$7FFF: writes reach the board, which keeps its RAM itself.
    uint16_t IoPages() const override { return RAM_PAGES; }

protected:
    void MapRam() override;

private:
    bool Readable(uint16_t address) const;
    bool Writable(uint16_t address) const;

    std::array<uint8_t, PRG_PAGE> m_window{};
};
