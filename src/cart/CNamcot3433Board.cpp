#include "cart/CNamcot3433Board.h"

namespace {
constexpr uint8_t HALF_BITS = 0x3F;
constexpr uint8_t HIGH_HALF = 0x40;
}  // namespace

void CNamcot3433Board::MapChr()
{
    for (int slot = 0; slot < 8; ++slot) {
        MapChr1(slot, (ChrBankOf(slot) & HALF_BITS) | (slot >= 4 ? HIGH_HALF : 0));
    }
}
