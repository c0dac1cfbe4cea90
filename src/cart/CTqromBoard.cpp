#include "cart/CTqromBoard.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t RAM_BANK = 0x40;
constexpr uint8_t RAM_PAGES = CTqromBoard::RAM_SIZE / CPpuBanks::PAGE_SIZE;
constexpr uint8_t ROM_BANK_BITS = 0x3F;
}  // namespace

void CTqromBoard::SaveRegisters(CStateWriter& writer) const
{
    CMmc3Board::SaveRegisters(writer);
    writer.WriteBytes(m_chrRam);
}

void CTqromBoard::LoadRegisters(CStateReader& reader)
{
    CMmc3Board::LoadRegisters(reader);
    reader.ReadBytes(m_chrRam);
}

void CTqromBoard::MapChrBank(int slot, uint8_t bank)
{
    if (!(bank & RAM_BANK)) {
        MapChr1(slot, bank & ROM_BANK_BITS);
        return;
    }
    m_ppuBanks.pattern[slot] = m_chrRam.data() + (bank % RAM_PAGES) * CPpuBanks::PAGE_SIZE;
    m_ppuBanks.patternWritable[slot] = true;
}
