#include "cart/BoardFactory.h"

#include "cart/CAction53Board.h"
#include "cart/CAxromBoard.h"
#include "cart/CBnromBoard.h"
#include "cart/CCamericaBoard.h"
#include "cart/CCnromBoard.h"
#include "cart/CCnromProtectBoard.h"
#include "cart/CColorDreamsBoard.h"
#include "cart/CFme7Board.h"
#include "cart/CGxromBoard.h"
#include "cart/CMagicFloorBoard.h"
#include "cart/CMmc1Board.h"
#include "cart/CMmc2Board.h"
#include "cart/CMmc3Board.h"
#include "cart/CMmc4Board.h"
#include "cart/CMmc6Board.h"
#include "cart/CNamco108Board.h"
#include "cart/CNamcot3425Board.h"
#include "cart/CNamcot3433Board.h"
#include "cart/CNamcot3446Board.h"
#include "cart/CNamcot3453Board.h"
#include "cart/CNinaBoard.h"
#include "cart/CNromBoard.h"
#include "cart/CQuattroBoard.h"
#include "cart/CTqromBoard.h"
#include "cart/CTxsromBoard.h"
#include "cart/CUnrom512Board.h"
#include "cart/CUxromBoard.h"

namespace {
// NES 2.0 submapper 2 of the discrete boards: the ROM drives the bus against the latch write.
constexpr uint8_t BUS_CONFLICTS = 2;

template <typename TBoard>
std::unique_ptr<CBoard> Make(const CBoardMemory& memory)
{
    return std::make_unique<TBoard>(memory);
}

template <typename TBoard>
std::unique_ptr<CBoard> MakeLatch(const CBoardMemory& memory)
{
    return std::make_unique<TBoard>(memory, memory.submapper == BUS_CONFLICTS);
}

constexpr int64_t KB = 1024;

const BoardType BOARDS[] = {
    {0, "NROM", true, Make<CNromBoard>},
    {1, "MMC1 (SxROM)", true, Make<CMmc1Board>},
    {2, "UxROM", false, MakeLatch<CUxromBoard>},
    {3, "CNROM", false, MakeLatch<CCnromBoard>},
    {4, "MMC6 (HKROM)", false, Make<CMmc6Board>, CMmc6Board::SUBMAPPER, CMmc6Board::RAM_SIZE},
    {4, "MMC3 (TxROM)", true, Make<CMmc3Board>},
    {7, "AxROM", false, MakeLatch<CAxromBoard>},
    {9, "MMC2 (PxROM)", false, Make<CMmc2Board>},
    {10, "MMC4 (FxROM)", true, Make<CMmc4Board>},
    {11, "Color Dreams", false, MakeLatch<CColorDreamsBoard>},
    {28, "Action 53", false, Make<CAction53Board>},
    {30, "UNROM 512", false, Make<CUnrom512Board>},
    {34, "BNROM", false, MakeLatch<CBnromBoard>},
    {66, "GxROM", false, MakeLatch<CGxromBoard>},
    {69, "Sunsoft FME-7", true, Make<CFme7Board>},
    {71, "Camerica", false, Make<CCamericaBoard>},
    {76, "Namco 108 (NAMCOT-3446)", false, Make<CNamcot3446Board>},
    {79, "NINA-03/06", false, Make<CNinaBoard>},
    {88, "Namco 108 (NAMCOT-3433)", false, Make<CNamcot3433Board>},
    {95, "Namco 108 (NAMCOT-3425)", false, Make<CNamcot3425Board>},
    {118, "MMC3 (TxSROM)", true, Make<CTxsromBoard>},
    {119, "MMC3 (TQROM)", true, Make<CTqromBoard>},
    {154, "Namco 108 (NAMCOT-3453)", false, Make<CNamcot3453Board>},
    {185, "CNROM with protection", false, Make<CCnromProtectBoard>},
    {206, "Namco 108", false, Make<CNamco108Board>},
    {218, "Magic Floor", false, Make<CMagicFloorBoard>},
    {232, "Codemasters Quattro", false, Make<CQuattroBoard>},
};

// The largest PRG ROM each board can address.
int64_t MaxPrgSize(uint16_t mapper)
{
    switch (mapper) {
    case 0:
        return 32 * KB;
    case 1:
        return 512 * KB;
    case 4:
        // Eight bits of 8 KB bank, as homebrew uses them.
        return 2048 * KB;
    case 118:
    case 119:
        return 512 * KB;
    case 76:
    case 88:
    case 95:
    case 154:
    case 206:
        // Four bits of 8 KB bank.
        return 128 * KB;
    case 7:
        // The oversize form: a fourth bank bit.
        return 512 * KB;
    case 34:
        // The oversize form: all eight bits of the latch.
    case 28:
        // Eight bits of 32 KB outer bank.
        return 8192 * KB;
    case 79:
        return 64 * KB;
    case 30:
        // Five bits of 16 KB bank.
        return 512 * KB;
    case 185:
    case 218:
        return 32 * KB;
    case 232:
        return 256 * KB;
    case 9:
    case 66:
    case 11:
        return 128 * KB;
    case 10:
        return 256 * KB;
    case 69:
        return 512 * KB;
    default:
        // UxROM's oversize form: all eight bits of the latch.
        return 4096 * KB;
    }
}
}  // namespace

const BoardType* FindBoard(const CartInfo& info, std::string& error)
{
    for (const BoardType& type : BOARDS) {
        if (type.mapper != info.mapper || (type.submapper != BoardType::ANY_SUBMAPPER && type.submapper != info.submapper)) {
            continue;
        }
        // Banks are 8 KB on the CPU side and 1 KB on the picture unit's.
        const bool banked = info.prgRomSize % CBoard::PRG_PAGE == 0 && info.chrRomSize % CBoard::CHR_PAGE == 0;
        if (!banked || info.prgRomSize > MaxPrgSize(info.mapper) || (info.mapper == 0 && info.prgRomSize != 16 * KB && info.prgRomSize != 32 * KB)) {
            error = "mapper " + std::to_string(info.mapper) + " (" + type.name + ") cannot map " +
                    std::to_string(info.prgRomSize / KB) + " KB of PRG ROM and " + std::to_string(info.chrRomSize / KB) +
                    " KB of CHR ROM";
            return nullptr;
        }
        return &type;
    }
    error = "mapper " + std::to_string(info.mapper) + " is not supported by the accurate machine";
    return nullptr;
}
