#include "cart/CQuattroBoard.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr int PAGES_PER_BLOCK = 4;
}

void CQuattroBoard::PowerOn()
{
    m_block = 0;
    m_page = 0;
    UpdateBanks();
}

void CQuattroBoard::WriteRegister(uint16_t address, uint8_t value, int64_t /*cycle*/)
{
    if (address >= 0xC000) {
        m_page = value & 3;
    } else if (address >= 0x8000) {
        const uint8_t bits = (value >> 3) & 3;
        m_block = m_memory.submapper == ALADDIN ? static_cast<uint8_t>(((bits & 1) << 1) | (bits >> 1)) : bits;
    } else {
        return;
    }
    UpdateBanks();
}

void CQuattroBoard::SaveRegisters(CStateWriter& writer) const
{
    writer.Write8(m_block);
    writer.Write8(m_page);
}

void CQuattroBoard::LoadRegisters(CStateReader& reader)
{
    m_block = reader.Read8();
    m_page = reader.Read8();
    if (m_block > 3 || m_page > 3) {
        reader.Reject("a Quattro bank out of range");
    }
}

void CQuattroBoard::UpdateBanks()
{
    const int first = (m_block & 3) * PAGES_PER_BLOCK;
    MapPrg16(0, first + (m_page & 3));
    MapPrg16(1, first + PAGES_PER_BLOCK - 1);
    MapChr8(0);
    SetMirroring(m_memory.mirroring);
}
