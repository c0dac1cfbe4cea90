#include "cart/CUnrom512Board.h"

void CUnrom512Board::UpdateBanks()
{
    MapPrg16(0, m_latch & 0x1F);
    MapPrg16(1, -1);
    MapChr8((m_latch >> 5) & 3);
    Mirroring mirroring = m_memory.mirroring;
    if (mirroring == Mirroring::FourScreen && !m_memory.verticalBit) {
        mirroring = (m_latch & 0x80) != 0 ? Mirroring::OneScreenHigh : Mirroring::OneScreenLow;
    }
    SetMirroring(mirroring);
}
