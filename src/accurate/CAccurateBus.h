#pragma once
#include <array>
#include <climits>
#include <cstdint>

#include "accurate/CControllerPort.h"
#include "cart/CCpuBanks.h"
#include "cart/CBoard.h"
#include "dotppu/CDotPpu.h"
#include "sound/CApu.h"

class CStateReader;
class CStateWriter;

// The accurate machine's CPU bus and clock. Each Read or Write is one CPU cycle: it advances
// the master clock by three picture-unit dots and runs sprite and sample DMA when one is due.
// The picture unit, the audio unit and a board with a clock are caught up only when the CPU
// touches their registers and when one has an event due (the NMI output changing, a picture
// completing, the frame interrupt rising, the sample channel asking for a byte, a board's
// interrupt), so the CPU runs on unhindered between them. The audio unit and board clocks
// count the same cycles as the bus, from power-on. Between $4020 and $7FFF an I/O page table
// taken from the board says which pages reach its registers.
class CAccurateBus {
public:
    static constexpr int DOTS_PER_CYCLE = 3;
    // About 80 years of running: a loaded clock beyond it is refused, so the dots and event
    // times worked out from it stay far from overflowing.
    static constexpr int64_t MAX_CYCLES = int64_t{1} << 52;

    void Connect(CDotPpu* ppu, CApu* apu, CBoard* board, CControllerPort* port1, CControllerPort* port2);
    // The board whose banks the bus reads and whose interrupt joins the audio unit's.
    void ConnectBoard(CBoard* board);
    // Clears RAM, the clock, open bus and any pending DMA.
    void PowerOn();
    // The console's Reset button: RAM and the clock go on; a pending DMA is dropped.
    void Reset();
    // Takes the units' events and lines afresh, after they were replaced (a loaded state).
    void Resync();

    uint8_t Read(uint16_t address)
    {
        if (m_bDmaDue) {
            RunDma(address);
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
    // The read just made waited for a DMA.
    bool LastReadHalted() const { return m_nDmaEnd == m_nCycles - 1; }
    // The audio unit's interrupts and the board's. The CPU polls the line after its
    // second-to-last cycle and takes the board's output as it stood one dot into that cycle,
    // as M2 rises: an A12 rise on the cycle's first dot interrupts at once, a later one a
    // cycle later.
    bool IrqLine() const
    {
        return m_pApu->IrqLine(m_nCycles) || m_pBoard->IrqLineAt(m_nCycles * DOTS_PER_CYCLE - IRQ_SAMPLE_LAG);
    }

    // What a read of RAM, cartridge memory or a board register would give, without a cycle or
    // any side effect; the console's registers answer 0.
    uint8_t Peek(uint16_t address) const
    {
        if (address < 0x2000) {
            return m_ram[address & 0x07FF];
        }
        if (address >= CCpuBanks::FIRST_ADDRESS) {
            const uint8_t* page = m_pCpuBanks->page[CCpuBanks::PageOf(address)];
            return page ? page[address & CCpuBanks::PAGE_MASK] : 0;
        }
        return BoardClaims(address) ? m_pBoard->PeekRegister(address) : 0;
    }

    // CPU cycles since power-on.
    int64_t Cycles() const { return m_nCycles; }
    // Runs the picture unit and the audio unit up to the end of the last cycle.
    void CatchUp();

    std::array<uint8_t, 0x800>& Ram() { return m_ram; }
    const std::array<uint8_t, 0x800>& Ram() const { return m_ram; }

    // The clock, open bus and a pending DMA, inside the machine's section; RAM is saved apart.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);
    // A sample DMA under way, inside the audio unit's section.
    void SaveDmcState(CStateWriter& writer) const;
    void LoadDmcState(CStateReader& reader);
    // What $4015 writes still have to bring to the DMA unit: the cycle from which that DMA
    // stops short, and the one from which the channel counts as switched on; after
    // LoadDmcState.
    void SaveDmcLateState(CStateWriter& writer) const;
    void LoadDmcLateState(CStateReader& reader);

private:
    uint8_t ReadCycle(uint16_t address)
    {
        const uint8_t value = ReadBus(address);
        EndCycle();
        return value;
    }

    // A read's access without the clock: the device answers and the data bus takes its value.
    uint8_t ReadBus(uint16_t address)
    {
        uint8_t value;
        if (address < 0x2000) {
            value = m_ram[address & 0x07FF];
        } else if (address >= CCpuBanks::FIRST_ADDRESS) {
            const uint8_t* page = m_pCpuBanks->page[CCpuBanks::PageOf(address)];
            value = page ? page[address & CCpuBanks::PAGE_MASK] : m_nOpenBus;
        } else {
            value = ReadIo(address);
            if (address == SOUND_STATUS_ADDRESS) {
                // $4015 answers inside the CPU: the external data bus keeps its last value.
                return value;
            }
        }
        m_nOpenBus = value;
        return value;
    }

    void EndCycle()
    {
        ++m_nCycles;
        if (m_nCycles * DOTS_PER_CYCLE >= m_nNextEvent) {
            RunDueEvents();
        }
    }

    // Runs only the unit whose event is due: a picture unit caught up in mid-line leaves its
    // fast whole-line path.
    void RunDueEvents();
    uint8_t ReadIo(uint16_t address);
    void WriteIo(uint16_t address, uint8_t value);
    void WriteCartridge(uint16_t address, uint8_t value);
    uint8_t ReadJoypad(CControllerPort& port, uint16_t address);
    // A $4016 write reaches the controllers' strobe once its get-to-put edge has passed.
    void LatchStrobe();
    // $4000-$4013, $4015 and $4017.
    void WriteSound(uint16_t address, uint8_t value);
    // The picture unit up to the moment of a register access in the current cycle.
    void SyncPpuForAccess() { RunPpuTo(m_nCycles * DOTS_PER_CYCLE + ACCESS_DOT); }
    void RunPpuTo(int64_t dot);
    void OnPpuChanged();
    // The audio unit up to cycle (its own count), and what it now asks of the bus.
    void RunApuTo(int64_t cycle);
    // A register access sees the audio unit with its current cycle run.
    void SyncApuForAccess() { RunApuTo(m_nCycles + 1); }
    void OnApuChanged();
    void UpdateNextEvent();
    // The picture unit's next event, or the board's next possible A12 interrupt if earlier.
    int64_t NextPpuEventDot() const;
    // A page of $4020-$7FFF that the board's registers claim.
    bool BoardClaims(uint16_t address) const
    {
        return address >= BOARD_IO_FIRST && ((m_nBoardPages >> ((address - REGISTERS_FIRST) >> IO_PAGE_SHIFT)) & 1) != 0;
    }
    // A read or write of the board's registers, with the picture unit and the board's clock
    // brought up to it, and their events taken afresh after it.
    uint8_t ReadBoard(uint16_t address);
    void WriteBoard(uint16_t address, uint8_t value);
    void SyncBoardForAccess();
    void AfterBoardAccess();
    void RunBoardTo(int64_t cycle);
    void OnBoardChanged();
    void UpdateDmaDue() { m_bDmaDue = m_nDmaPage >= 0 || m_nDmcHaltCycle != NO_DMC_DMA; }
    // DMA reads on the first half of an APU cycle: the odd CPU cycles, as the audio unit counts.
    bool IsGetCycle() const { return (m_nCycles & 1) != 0; }
    bool DmcHaltDue() const { return m_nCycles >= m_nDmcHaltCycle; }
    // Sprite DMA halts the CPU at its next read, sample DMA at its first read from
    // m_nDmcHaltCycle on (halting at once when sprite DMA holds the CPU). Sprite DMA then makes
    // an alignment cycle when the next is not a get cycle, and 256 gets and puts to $2004:
    // 513 or 514 cycles. Sample DMA makes a dummy cycle, an alignment cycle when the next is
    // not a get cycle, then its get: 3 or 4 cycles alone. Its get takes the place of a sprite
    // get, which costs sprite DMA an alignment cycle, so a sample byte fetched during sprite
    // DMA usually costs 2 cycles.
    void RunDma(uint16_t haltAddress);
    // The CPU's internal data bus, where $4015 finds its bit 5: the value of the CPU's last
    // access. It differs from the external data bus only right after a $4015 read (which
    // stays inside) and right after a DMA (whose cycles reach only the external bus).
    uint8_t CpuDataBus() const;
    // A DMA get. The registers at $4000-$401F answer only while the CPU's own address (the
    // halted read's) lies there, and then for every address, by its low 5 bits: a get from
    // $4000-$401F otherwise finds open bus, and a get elsewhere also reads the register, whose
    // driven bits (a joypad's bits 0-4, all of $4015's) the DMA takes over the memory's.
    uint8_t DmaRead(uint16_t address, uint16_t haltAddress);
    void FetchSample(uint16_t haltAddress);
    // A sample DMA due to halt the CPU after its channel was switched off never halts it.
    void DropAbortedSampleDma();
    void CancelSampleDma();

    static constexpr uint16_t SOUND_STATUS_ADDRESS = 0x4015;
    static constexpr uint16_t REGISTERS_FIRST = 0x4000;
    // The first address a board can claim, above the console's registers; its I/O pages are 1 KB.
    static constexpr uint16_t BOARD_IO_FIRST = 0x4020;
    static constexpr int IO_PAGE_SHIFT = 10;
    // Which of a CPU cycle's three dots a register access falls after.
    static constexpr int ACCESS_DOT = 0;
    // How far before the end of the cycle just run the CPU samples a board's interrupt.
    static constexpr int IRQ_SAMPLE_LAG = 2;

    std::array<uint8_t, 0x800> m_ram = {};
    CDotPpu* m_pPpu = nullptr;
    CBoard* m_pBoard = nullptr;
    CCpuBanks* m_pCpuBanks = nullptr;
    CControllerPort* m_pPort1 = nullptr;
    CControllerPort* m_pPort2 = nullptr;
    CApu* m_pApu = nullptr;
    int64_t m_nCycles = 0;
    // The board's I/O pages (CBoard::IoPages), whether writes from $8000 reach its registers,
    // and whether it has a clock and a sound chip.
    uint16_t m_nBoardPages = 0;
    bool m_bBoardRegisters = false;
    bool m_bBoardClock = false;
    bool m_bBoardSound = false;
    // The earliest of the sources' next events, in dots.
    int64_t m_nNextEvent = 0;
    int64_t m_nPpuEvent = 0;
    int64_t m_nApuEvent = 0;
    // The board clock's next event, in cycles; CBoard::NO_EVENT for a board without a clock.
    int64_t m_nBoardEvent = CBoard::NO_EVENT;
    bool m_bNmi = false;
    uint8_t m_nOpenBus = 0;
    int m_nDmaPage = -1;
    // The first cycle on which a sample DMA may halt the CPU, NO_DMC_DMA when none is due.
    static constexpr int64_t NO_DMC_DMA = INT64_MAX;
    int64_t m_nDmcHaltCycle = NO_DMC_DMA;
    // From this cycle on, a sample DMA waiting or under way stops short of its get: a $4015
    // write switched the channel off.
    int64_t m_nDmcAbortCycle = NO_DMC_DMA;
    // No sample DMA halts the CPU before this cycle: a $4015 write that switched the channel
    // on reaches the DMA unit then.
    int64_t m_nDmcEnableCycle = 0;
    // A $4016 value waiting for the end of get cycle m_nStrobeCycle to reach the strobe.
    static constexpr int64_t NO_STROBE = -1;
    int64_t m_nStrobeCycle = NO_STROBE;
    uint8_t m_nStrobeValue = 0;
    // The cycle after the last DMA cycle: the halted read's own.
    int64_t m_nDmaEnd = -1;
    // The CPU's internal data bus as the last DMA began.
    uint8_t m_nCpuBusAtDma = 0;
    // The last $4015 read: its cycle and value.
    int64_t m_nStatusReadCycle = -2;
    uint8_t m_nStatusValue = 0;
    // The last joypad read: its cycle, its port's address and the bit it gave.
    int64_t m_nJoypadReadCycle = -2;
    uint16_t m_nJoypadAddress = 0;
    uint8_t m_nJoypadBit = 0;
    // A sprite or sample DMA is waiting for the CPU's next read.
    bool m_bDmaDue = false;
};
