#include "cart/CNamcot3446Board.h"

void CNamcot3446Board::MapChr()
{
    for (int slot = 0; slot < 8; ++slot) {
        MapChr1(slot, m_banks[2 + slot / 2] * 2 + (slot & 1));
    }
}
