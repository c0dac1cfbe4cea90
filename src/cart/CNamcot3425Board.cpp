#include "cart/CNamcot3425Board.h"

namespace {
constexpr int TABLE_SHIFT = 5;
}  // namespace

void CNamcot3425Board::MapNameTables()
{
    for (int i = 0; i < 4; ++i) {
        const int page = (ChrBankOf(i) >> TABLE_SHIFT) & 1;
        m_ppuBanks.nameTable[i] = m_memory.consoleNameTables + page * CPpuBanks::PAGE_SIZE;
    }
}
