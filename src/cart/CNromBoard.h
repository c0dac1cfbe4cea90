#pragma once
#include <cstdint>

#include "cart/CBoard.h"

class CByteBuffer;

// The board of iNES mapper 0: 16 KB of PRG ROM (seen twice) or 32 KB at $8000, 8 KB of RAM
// at $6000 (every mapper-0 cartridge gets it here, as programs and test cartridges expect),
// 8 KB of pattern ROM, or RAM when the image has none, and the name tables mirrored
// vertically or horizontally over the console's 2 KB, or four screens over the board's own.
class CNromBoard final : public CBoard {
public:
    // Every buffer must already have its final size; the board only points into them.
    // fourScreenRam is used only for a four-screen board and must then hold 4 KB.
    CNromBoard(CByteBuffer& prgRom, CByteBuffer& chrMemory, bool chrRam, CByteBuffer& prgRam,
               CByteBuffer& nameTableRam, bool verticalMirroring, CByteBuffer* fourScreenRam);
};
