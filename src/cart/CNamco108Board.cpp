#include "cart/CNamco108Board.h"

#include <algorithm>
#include <iterator>

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t CHR_BITS = 0x3F;
constexpr uint8_t PRG_BITS = 0x0F;
}  // namespace

void CNamco108Board::PowerOn()
{
    m_select = 0;
    // As the MMC3's: a plain picture and the PRG ROM in order before any write.
    const uint8_t banks[8] = {0, 2, 4, 5, 6, 7, 0, 1};
    std::copy(std::begin(banks), std::end(banks), m_banks);
    UpdateBanks();
}

void CNamco108Board::WriteRegister(uint16_t address, uint8_t value, int64_t /*cycle*/)
{
    if (address < 0x8000 || address >= 0xA000) {
        return;
    }
    if (address & 1) {
        m_banks[m_select] = value;
        UpdateBanks();
    } else {
        m_select = value & 7;
    }
}

void CNamco108Board::SaveRegisters(CStateWriter& writer) const
{
    writer.Write8(m_select);
    for (const uint8_t bank : m_banks) {
        writer.Write8(bank);
    }
}

void CNamco108Board::LoadRegisters(CStateReader& reader)
{
    m_select = reader.Read8() & 7;
    for (uint8_t& bank : m_banks) {
        bank = reader.Read8();
    }
}

void CNamco108Board::UpdateBanks()
{
    MapPrg8(0, m_banks[6] & PRG_BITS);
    MapPrg8(1, m_banks[7] & PRG_BITS);
    MapPrg8(2, PrgBanks8() - 2);
    MapPrg8(3, PrgBanks8() - 1);
    MapChr();
    MapNameTables();
}

void CNamco108Board::MapChr()
{
    for (int slot = 0; slot < 8; ++slot) {
        MapChr1(slot, ChrBankOf(slot) & CHR_BITS);
    }
}

uint8_t CNamco108Board::ChrBankOf(int slot) const
{
    return slot < 4 ? static_cast<uint8_t>((m_banks[slot >> 1] & 0xFE) | (slot & 1)) : m_banks[slot - 2];
}
