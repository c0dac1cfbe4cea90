#include "cart/CMapper0.h"

#include "core/CByteBuffer.h"

CMapper0::CMapper0(CByteBuffer* prgRom, CByteBuffer* chrRom, CByteBuffer* saveRam,
                   int32_t prgSize, bool chrRam)
    : m_nPrgSize(prgSize), m_pPrgRom(prgRom), m_pChrRom(chrRom), m_pSaveRam(saveRam),
      m_bChrRam(chrRam)
{
}

uint8_t CMapper0::Read(uint16_t address)
{
    if (address & 0x8000) {
        // A single 16 KB bank appears at both $8000 and $C000.
        const int offset = m_nPrgSize == 16384 ? (address & 0x3FFF) : (address - 0x8000);
        return m_pPrgRom->Read(static_cast<uint16_t>(offset));
    }
    if (address & 0x6000) {
        return m_pSaveRam->Read(static_cast<uint16_t>(address - 0x6000));
    }
    return m_pChrRom->Read(address);
}

void CMapper0::Write(uint16_t address, uint8_t value)
{
    // Only pattern RAM takes writes; ROM and save RAM ignore them.
    if (m_bChrRam && address < 0x2000) {
        m_pChrRom->Write(address, value);
    }
}
