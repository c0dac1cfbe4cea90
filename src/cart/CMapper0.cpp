#include "cart/CMapper0.h"

#include "core/CByteBuffer.h"

CMapper0::CMapper0(CByteBuffer* prgRom, CByteBuffer* chrRom, CByteBuffer* saveRam,
                   int32_t prgSize, bool chrRam)
    : m_nPrgSize(prgSize), m_pPrgRom(prgRom), m_pChrRom(chrRom), m_pSaveRam(saveRam),
      m_bChrRam(chrRam)
{
}

namespace {

// The whole page of buffer that starts at offset, or null when part of it lies outside.
const uint8_t* PageOf(const CByteBuffer& buffer, uint16_t offset)
{
    return offset + 256 <= buffer.Length() ? buffer.Data() + offset : nullptr;
}

} // namespace

uint16_t CMapper0::PrgOffset(uint16_t address) const
{
    // A single 16 KB bank appears at both $8000 and $C000.
    return static_cast<uint16_t>(m_nPrgSize == 16384 ? (address & 0x3FFF) : (address - 0x8000));
}

uint8_t CMapper0::Read(uint16_t address)
{
    if (address & 0x8000) {
        return m_pPrgRom->Read(PrgOffset(address));
    }
    if (address & 0x6000) {
        return m_pSaveRam->Read(SaveRamOffset(address));
    }
    return m_pChrRom->Read(address);
}

const uint8_t* CMapper0::ReadPage(uint16_t address)
{
    const uint16_t pageStart = address & 0xFF00;
    if (address & 0x8000) {
        return PageOf(*m_pPrgRom, PrgOffset(pageStart));
    }
    if (address & 0x6000) {
        return PageOf(*m_pSaveRam, SaveRamOffset(pageStart));
    }
    return nullptr;
}

void CMapper0::Write(uint16_t address, uint8_t value)
{
    // Only pattern RAM takes writes; ROM and save RAM ignore them.
    if (m_bChrRam && address < 0x2000) {
        m_pChrRom->Write(address, value);
    }
}
