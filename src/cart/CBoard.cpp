#include "cart/CBoard.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

CBoard::CBoard(const CBoardMemory& memory) : m_memory(memory)
{
}

void CBoard::SaveState(CStateWriter& writer) const
{
    writer.BeginSection(STATE_TAG);
    writer.WriteFlag(m_bIrq);
    SaveRegisters(writer);
    writer.Write64(static_cast<uint64_t>(m_nIrqDot));
    writer.EndSection();
}

void CBoard::LoadState(CStateReader& reader)
{
    reader.EnterSection(STATE_TAG);
    m_bIrq = reader.ReadFlag();
    LoadRegisters(reader);
    // States of earlier releases end before the interrupt's dot: it rose long ago.
    m_nIrqDot = reader.AtSectionEnd() ? 0 : static_cast<int64_t>(reader.Read64());
    reader.LeaveSection();
    UpdateBanks();
}

void CBoard::MapRom(int page, int bank)
{
    const int banks = PrgBanks8();
    // Banks counted from the end (the last ones) wrap too when the ROM is smaller than them.
    m_cpuBanks.page[page] = banks > 0 ? m_memory.prgRom.data() + ((bank % banks + banks) % banks) * PRG_PAGE : nullptr;
    m_cpuBanks.writable[page] = false;
}

void CBoard::MapRam(int page, int bank, bool writable)
{
    const int banks = static_cast<int>(m_memory.prgRam.size() / PRG_PAGE);
    if (banks == 0) {
        Unmap(page);
        return;
    }
    m_cpuBanks.page[page] = m_memory.prgRam.data() + ((bank % banks + banks) % banks) * PRG_PAGE;
    m_cpuBanks.writable[page] = writable;
}

void CBoard::Unmap(int page)
{
    m_cpuBanks.page[page] = nullptr;
    m_cpuBanks.writable[page] = false;
}

void CBoard::MapPrg8(int slot, int bank)
{
    MapRom(1 + slot, bank);
}

void CBoard::MapPrg16(int slot, int bank)
{
    MapPrg8(slot * 2, bank * 2);
    MapPrg8(slot * 2 + 1, bank * 2 + 1);
}

void CBoard::MapPrg32(int bank)
{
    MapPrg16(0, bank * 2);
    MapPrg16(1, bank * 2 + 1);
}

void CBoard::MapPrgRam(int bank, bool enabled, bool writable)
{
    if (enabled) {
        MapRam(0, bank, writable);
    } else {
        Unmap(0);
    }
}

void CBoard::MapChr1(int slot, int bank)
{
    const int banks = static_cast<int>(m_memory.chr.size() / CHR_PAGE);
    m_ppuBanks.pattern[slot] = m_memory.chr.data() + (bank % banks) * CHR_PAGE;
    m_ppuBanks.patternWritable[slot] = m_memory.chrRam;
}

void CBoard::MapChr4(int slot, int bank)
{
    for (int i = 0; i < 4; ++i) {
        MapChr1(slot * 4 + i, bank * 4 + i);
    }
}

void CBoard::MapChr8(int bank)
{
    MapChr4(0, bank * 2);
    MapChr4(1, bank * 2 + 1);
}

void CBoard::SetMirroring(Mirroring mirroring)
{
    uint8_t* const ram = m_memory.consoleNameTables;
    for (int i = 0; i < 4; ++i) {
        int page = 0;
        switch (mirroring) {
        case Mirroring::Vertical:
            page = i & 1;
            break;
        case Mirroring::Horizontal:
            page = i >> 1;
            break;
        case Mirroring::OneScreenLow:
            page = 0;
            break;
        case Mirroring::OneScreenHigh:
            page = 1;
            break;
        case Mirroring::FourScreen:
            m_ppuBanks.nameTable[i] = m_memory.fourScreen + i * CPpuBanks::PAGE_SIZE;
            continue;
        }
        m_ppuBanks.nameTable[i] = ram + page * CPpuBanks::PAGE_SIZE;
    }
}
