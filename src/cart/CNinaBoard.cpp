#include "cart/CNinaBoard.h"

namespace {
// The latch decodes A15-A13 = 010 and A8 = 1.
constexpr uint16_t DECODED = 0xE100;
constexpr uint16_t SELECTED = 0x4100;
}  // namespace

void CNinaBoard::WriteRegister(uint16_t address, uint8_t value, int64_t /*cycle*/)
{
    if ((address & DECODED) == SELECTED) {
        m_latch = value;
        UpdateBanks();
    }
}

void CNinaBoard::UpdateBanks()
{
    MapPrg32((m_latch >> 3) & 0x01);
    MapChr8(m_latch & 0x07);
    SetMirroring(m_memory.mirroring);
}
