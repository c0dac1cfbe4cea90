#pragma once
#include <cstdint>

#include "cart/CCpuBanks.h"
#include "cart/CPpuBanks.h"

// A cartridge board as the accurate machine sees it: its memory on both processors' buses as
// bank tables that they read directly, and its registers, which writes to ROM space reach.
// The machine owns the board; a board's pages point into buffers that outlive it.
class CBoard {
public:
    virtual ~CBoard() = default;

    CCpuBanks& CpuBanks() { return m_cpuBanks; }
    CPpuBanks& PpuBanks() { return m_ppuBanks; }

    // A CPU write to $8000-$FFFF: a board with registers switches its banks here.
    virtual void WriteRegister(uint16_t /*address*/, uint8_t /*value*/) {}

protected:
    CCpuBanks m_cpuBanks;
    CPpuBanks m_ppuBanks;
};
