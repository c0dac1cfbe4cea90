#include "cart/CMagicFloorBoard.h"

namespace {
constexpr int PATTERN_PAGES = 8;
constexpr uint32_t NAME_TABLES = 0x2000;
}  // namespace

void CMagicFloorBoard::UpdateBanks()
{
    MapPrg32(0);
    const bool fourScreenBit = m_memory.mirroring == Mirroring::FourScreen;
    int line = 11;
    if (fourScreenBit) {
        line = m_memory.verticalBit ? 13 : 12;
    } else if (m_memory.verticalBit) {
        line = 10;
    }
    uint8_t* const ram = m_memory.consoleNameTables;
    for (int slot = 0; slot < PATTERN_PAGES; ++slot) {
        const uint32_t address = static_cast<uint32_t>(slot) * CPpuBanks::PAGE_SIZE;
        m_ppuBanks.pattern[slot] = ram + ((address >> line) & 1) * CPpuBanks::PAGE_SIZE;
        m_ppuBanks.patternWritable[slot] = true;
    }
    for (int i = 0; i < 4; ++i) {
        const uint32_t address = NAME_TABLES + static_cast<uint32_t>(i) * CPpuBanks::PAGE_SIZE;
        m_ppuBanks.nameTable[i] = ram + ((address >> line) & 1) * CPpuBanks::PAGE_SIZE;
    }
}
