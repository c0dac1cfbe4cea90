#include "cart/CCnromProtectBoard.h"

#include <array>

namespace {
// Submappers 4-7 carry the enabling value in their low two bits.
constexpr uint8_t FIRST_KEYED_SUBMAPPER = 4;
constexpr uint8_t HEURISTIC_DISABLED = 0x13;

// What pattern reads see while the ROM is cut off, shared by every board (and its copies);
// never written, as the pages are read-only.
uint8_t* Undriven()
{
    static std::array<uint8_t, CPpuBanks::PAGE_SIZE> bytes = [] {
        std::array<uint8_t, CPpuBanks::PAGE_SIZE> filled{};
        filled.fill(0xFF);
        return filled;
    }();
    return bytes.data();
}
}  // namespace

bool CCnromProtectBoard::ChrEnabled() const
{
    if (m_memory.submapper >= FIRST_KEYED_SUBMAPPER) {
        return (m_latch & 3) == (m_memory.submapper & 3);
    }
    return (m_latch & 0x0F) != 0 && m_latch != HEURISTIC_DISABLED;
}

void CCnromProtectBoard::UpdateBanks()
{
    MapPrg32(0);
    if (ChrEnabled()) {
        MapChr8(0);
    } else {
        for (int slot = 0; slot < 8; ++slot) {
            m_ppuBanks.pattern[slot] = Undriven();
            m_ppuBanks.patternWritable[slot] = false;
        }
    }
    SetMirroring(m_memory.mirroring);
}
