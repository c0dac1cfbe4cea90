#pragma once
#include <array>
#include <cstdint>

#include "accurate/CControllerPort.h"
#include "cart/CCpuBanks.h"
#include "dotppu/CDotPpu.h"

class CBoard;
class IAudioPort;
class CStateReader;
class CStateWriter;

// The accurate machine's CPU bus and clock. Each Read or Write is one CPU cycle: it advances
// the master clock by three picture-unit dots and runs sprite DMA when one is due. The picture
// unit is caught up only when the CPU touches its registers and when it has an event due (its
// NMI output changing, or a picture completing), so the CPU runs on unhindered between them.
class CAccurateBus {
public:
    static constexpr int DOTS_PER_CYCLE = 3;

    void Connect(CDotPpu* ppu, CBoard* board, CControllerPort* port1, CControllerPort* port2,
                 IAudioPort* audio);
    // Clears RAM, the clock, open bus and any pending DMA.
    void PowerOn();
    // The console's Reset button: RAM and the clock go on; a pending DMA is dropped.
    void Reset();

    uint8_t Read(uint16_t address)
    {
        if (m_nDmaPage >= 0) {
            RunSpriteDma(address);
        }
        return ReadCycle(address);
    }

    void Write(uint16_t address, uint8_t value)
    {
        m_nOpenBus = value;
        if (address < 0x2000) {
            m_ram[address & 0x07FF] = value;
        } else if (address >= CCpuBanks::FIRST_ADDRESS) {
            WriteCartridge(address, value);
        } else {
            WriteIo(address, value);
        }
        EndCycle();
    }

    bool NmiLine() const { return m_bNmi; }
    bool IrqLine() const { return false; }

    // What a read of RAM or cartridge memory would give, without a cycle or any side effect;
    // the registers in between answer 0.
    uint8_t Peek(uint16_t address) const
    {
        if (address < 0x2000) {
            return m_ram[address & 0x07FF];
        }
        if (address >= CCpuBanks::FIRST_ADDRESS) {
            const uint8_t* page = m_pCpuBanks->page[CCpuBanks::PageOf(address)];
            return page ? page[address & CCpuBanks::PAGE_MASK] : 0;
        }
        return 0;
    }

    // CPU cycles since power-on.
    int64_t Cycles() const { return m_nCycles; }
    // Runs the picture unit up to the end of the last cycle.
    void CatchUp() { RunPpuTo(m_nCycles * DOTS_PER_CYCLE); }

    std::array<uint8_t, 0x800>& Ram() { return m_ram; }
    const std::array<uint8_t, 0x800>& Ram() const { return m_ram; }

    // The clock, open bus and a pending DMA, inside the machine's section; RAM is saved apart.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    uint8_t ReadCycle(uint16_t address)
    {
        uint8_t value;
        if (address < 0x2000) {
            value = m_ram[address & 0x07FF];
        } else if (address >= CCpuBanks::FIRST_ADDRESS) {
            const uint8_t* page = m_pCpuBanks->page[CCpuBanks::PageOf(address)];
            value = page ? page[address & CCpuBanks::PAGE_MASK] : m_nOpenBus;
        } else {
            value = ReadIo(address);
        }
        m_nOpenBus = value;
        EndCycle();
        return value;
    }

    void EndCycle()
    {
        ++m_nCycles;
        if (m_nCycles * DOTS_PER_CYCLE >= m_nNextEvent) {
            CatchUp();
        }
    }

    uint8_t ReadIo(uint16_t address);
    void WriteIo(uint16_t address, uint8_t value);
    void WriteCartridge(uint16_t address, uint8_t value);
    // The picture unit up to the moment of a register access in the current cycle.
    void SyncPpuForAccess() { RunPpuTo(m_nCycles * DOTS_PER_CYCLE + ACCESS_DOT); }
    void RunPpuTo(int64_t dot);
    // Sprite DMA halts the CPU at its next read: a halt cycle, an alignment cycle when the
    // next would not be a read cycle, then 256 reads and writes to $2004.
    void RunSpriteDma(uint16_t haltAddress);

    // Which of a CPU cycle's three dots a register access falls after.
    static constexpr int ACCESS_DOT = 0;

    std::array<uint8_t, 0x800> m_ram = {};
    CDotPpu* m_pPpu = nullptr;
    CBoard* m_pBoard = nullptr;
    const CCpuBanks* m_pCpuBanks = nullptr;
    CControllerPort* m_pPort1 = nullptr;
    CControllerPort* m_pPort2 = nullptr;
    IAudioPort* m_pAudio = nullptr;
    int64_t m_nCycles = 0;
    int64_t m_nNextEvent = 0;
    bool m_bNmi = false;
    uint8_t m_nOpenBus = 0;
    int m_nDmaPage = -1;
};
