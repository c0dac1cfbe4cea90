#include "cart/CAxromBoard.h"

void CAxromBoard::UpdateBanks()
{
    MapPrg32(m_latch & 0x0F);
    MapChr8(0);
    SetMirroring((m_latch & 0x10) ? Mirroring::OneScreenHigh : Mirroring::OneScreenLow);
    MapPrgRam(0, true, true);
}
