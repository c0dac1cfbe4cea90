#include "cart/CTxsromBoard.h"

void CTxsromBoard::MapNameTables()
{
    for (int i = 0; i < 4; ++i) {
        const int page = ChrBankOf(i) >> 7;
        m_ppuBanks.nameTable[i] = m_memory.consoleNameTables + page * CPpuBanks::PAGE_SIZE;
    }
}
