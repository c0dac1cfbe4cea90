#include "cart/CMmc6Board.h"

#include <algorithm>

namespace {
constexpr uint8_t RAM_ENABLE = 0x20;
constexpr uint16_t RAM_START = 0x7000;
constexpr uint16_t HALF = 0x200;
// $A001: read and write enables of the low half, then of the high half.
constexpr uint8_t READ_LOW = 0x20;
constexpr uint8_t WRITE_LOW = 0x10;
constexpr uint8_t HALF_SHIFT = 2;
}  // namespace

CMmc6Board::CMmc6Board(const CBoardMemory& memory) : CBoardBase(memory)
{
    m_bEarlierIrq = true;
}

void CMmc6Board::PowerOn()
{
    CMmc3Board::PowerOn();
    // The RAM starts disabled, so $A001 is held at 0.
    m_ramProtect = 0;
    UpdateBanks();
}

void CMmc6Board::WriteRegister(uint16_t address, uint8_t value, int64_t cycle)
{
    if (address < 0x8000) {
        if (address >= RAM_START && Writable(address)) {
            const uint16_t offset = address & (RAM_SIZE - 1);
            m_memory.prgRam[offset] = value;
            for (int mirror = RAM_START - CCpuBanks::FIRST_ADDRESS; mirror < PRG_PAGE; mirror += RAM_SIZE) {
                m_window[static_cast<size_t>(mirror + offset)] = value;
            }
            m_cpuBanks.written = true;
        }
        return;
    }
    const uint16_t reg = address & 0xE001;
    if (reg == 0xA001 && !(m_bankSelect & RAM_ENABLE)) {
        return;
    }
    if (reg == 0x8000 && !(value & RAM_ENABLE)) {
        m_ramProtect = 0;
    }
    CMmc3Board::WriteRegister(address, value, cycle);
}

bool CMmc6Board::Readable(uint16_t address) const
{
    const int shift = (address & HALF) ? HALF_SHIFT : 0;
    return (m_ramProtect & (READ_LOW << shift)) != 0;
}

bool CMmc6Board::Writable(uint16_t address) const
{
    const int shift = (address & HALF) ? HALF_SHIFT : 0;
    return Readable(address) && (m_ramProtect & (WRITE_LOW << shift)) != 0;
}

void CMmc6Board::MapRam()
{
    const bool any = Readable(RAM_START) || Readable(RAM_START + HALF);
    m_cpuBanks.page[0] = any ? m_window.data() : nullptr;
    m_cpuBanks.writable[0] = false;
    if (!any) {
        return;
    }
    uint8_t* const window = m_window.data();
    const uint8_t* const ram = m_memory.prgRam.data();
    std::fill(window, window + (RAM_START - CCpuBanks::FIRST_ADDRESS), 0);
    for (int mirror = RAM_START - CCpuBanks::FIRST_ADDRESS; mirror < PRG_PAGE; mirror += RAM_SIZE) {
        for (uint16_t half = 0; half < RAM_SIZE; half += HALF) {
            if (Readable(RAM_START + half)) {
                std::copy(ram + half, ram + half + HALF, window + mirror + half);
            } else {
                std::fill(window + mirror + half, window + mirror + half + HALF, 0);
            }
        }
    }
}
