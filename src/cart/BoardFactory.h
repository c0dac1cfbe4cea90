#pragma once
#include <memory>
#include <string>

#include "cart/CBoard.h"
#include "cart/CartInfo.h"

// The boards the accurate machine has, by iNES mapper number.
struct BoardType {
    uint16_t mapper;
    const char* name;
    // iNES 1 headers give no PRG-RAM size: the boards that have RAM get 8 KB.
    bool defaultPrgRam;
    std::unique_ptr<CBoard> (*make)(const CBoardMemory& memory);
    // The NES 2.0 submapper this entry is for, or ANY_SUBMAPPER; entries for one come first.
    int submapper = ANY_SUBMAPPER;
    // The PRG RAM inside the board's chip, in bytes (0: as the header says).
    int32_t chipRam = 0;

    static constexpr int ANY_SUBMAPPER = -1;
};

// The board for a header, or null, with a message naming the mapper in error, when there is
// none or the sizes are ones no board of that type can map.
const BoardType* FindBoard(const CartInfo& info, std::string& error);
