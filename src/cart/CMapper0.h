#pragma once
#include <cstdint>

#include "cart/CMapper.h"

class CByteBuffer;

// iNES mapper 0: fixed 16 KB (mirrored) or 32 KB of PRG ROM at $8000, optional save RAM at
// $6000 (read only here), and 8 KB of pattern memory at PPU $0000 that is ROM, or RAM when
// the cartridge carries no pattern data. The buffers belong to the caller.
class CMapper0 final : public CMapper {
public:
    CMapper0(CByteBuffer* prgRom, CByteBuffer* chrRom, CByteBuffer* saveRam, int32_t prgSize,
             bool chrRam);

    uint8_t Read(uint16_t address) override;
    void Write(uint16_t address, uint8_t value) override;
    // PRG and save-RAM pages lie fully inside their buffers; pattern pages are left to Read.
    const uint8_t* ReadPage(uint16_t address) override;

private:
    uint16_t PrgOffset(uint16_t address) const;
    static uint16_t SaveRamOffset(uint16_t address) { return static_cast<uint16_t>(address - 0x6000); }

    int32_t m_nPrgSize;
    CByteBuffer* m_pPrgRom;
    CByteBuffer* m_pChrRom;
    CByteBuffer* m_pSaveRam;
    bool m_bChrRam;
};
