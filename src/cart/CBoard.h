#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>

#include "cart/CCpuBanks.h"
#include "cart/CPpuBanks.h"
#include "cart/CartInfo.h"
#include "cart/IPpuFetchSchedule.h"
#include "state/StateFormat.h"

class CStateReader;
class CStateWriter;
class ICartridgeSound;

// The memories a board maps: the cartridge's (PRG ROM, pattern ROM or RAM, PRG RAM, a
// four-screen board's name tables) and the console's 2 KB of name-table RAM. All outlive it.
struct CBoardMemory {
    std::span<uint8_t> prgRom;
    std::span<uint8_t> chr;
    bool chrRam = false;
    std::span<uint8_t> prgRam;
    uint8_t* consoleNameTables = nullptr;
    uint8_t* fourScreen = nullptr;
    Mirroring mirroring = Mirroring::Horizontal;
    // The header's bit 0 of byte 6, beside its four-screen bit (CartInfo::verticalBit).
    bool verticalBit = false;
    uint8_t submapper = 0;
};

// A cartridge board as the accurate machine sees it: its memory on both processors' buses as
// bank tables that they read directly, its registers, and its interrupt output, which the bus
// ORs into the CPU's IRQ line. CPU writes from $8000 reach the registers, and so do reads and
// writes on the pages of $4020-$7FFF that the board claims (IoPages), each after the picture
// unit has been brought up to the access. A board's pages point into memory that outlives it.
class CBoard {
public:
    static constexpr int32_t PRG_PAGE = 0x2000;
    static constexpr int32_t CHR_PAGE = CPpuBanks::PAGE_SIZE;

    explicit CBoard(const CBoardMemory& memory);
    virtual ~CBoard() = default;

    CCpuBanks& CpuBanks() { return m_cpuBanks; }
    const CCpuBanks& CpuBanks() const { return m_cpuBanks; }
    CPpuBanks& PpuBanks() { return m_ppuBanks; }
    const CPpuBanks& PpuBanks() const { return m_ppuBanks; }

    // Brings the board to its power-on state.
    virtual void PowerOn() { UpdateBanks(); }
    // Points the pages again after the cartridge replaced the memories behind them (a loaded
    // state's RAM), for a board whose pages show a copy of them.
    void RefreshBanks() { UpdateBanks(); }
    // A CPU write to $8000-$FFFF, or to a claimed page below, on the given CPU cycle: a board
    // with registers switches its banks here. RAM pages marked writable have already taken the
    // byte.
    virtual void WriteRegister(uint16_t /*address*/, uint8_t /*value*/, int64_t /*cycle*/) {}
    // True when the board has registers at all (a write to them must meet a caught-up picture unit).
    virtual bool HasRegisters() const { return true; }

    bool IrqLine() const { return m_bIrq; }
    // The interrupt output as an access at picture-unit dot count `dot` sees it: raised by a
    // dot, it shows from the next one on.
    bool IrqLineAt(int64_t dot) const { return m_bIrq && dot > m_nIrqDot; }
    // For a board whose interrupt follows the picture unit's fetches: no later than the master
    // dot at which the interrupt can rise, from the unit's schedule; NEVER_DOT when it cannot.
    virtual int64_t NextIrqDot(const IPpuFetchSchedule& /*ppu*/) const { return IPpuFetchSchedule::NEVER_DOT; }

    // Registers below $8000. Bit n of IoPages claims the 1 KB page at $4000 + n * $400 ($4000's
    // only from $4020, above the console's registers): reads there below $6000 reach
    // ReadRegister, and writes WriteRegister. Unclaimed pages below $6000 are open bus, and
    // reads from $6000 come from the bank pages. Read once, when the bus connects the board.
    virtual uint16_t IoPages() const { return 0; }
    // A CPU read of a claimed page on the given cycle; openBus is the data bus's last value.
    virtual uint8_t ReadRegister(uint16_t /*address*/, uint8_t openBus, int64_t /*cycle*/) { return openBus; }
    // The same read for a debugger: no side effect; 0 where nothing drives the bus.
    virtual uint8_t PeekRegister(uint16_t /*address*/) const { return 0; }

    // A board's own clock, counting CPU cycles: it names the cycle by whose start its next event
    // (an interrupt) has happened, and the bus runs it to that cycle then, and before each
    // access to its registers. Read once, when the bus connects the board.
    static constexpr int64_t NO_EVENT = INT64_MAX;
    virtual bool HasClock() const { return false; }
    virtual int64_t NextEventCycle() const { return NO_EVENT; }
    // Runs the clock over the cycles before `cycle`.
    virtual void RunClockTo(int64_t /*cycle*/) {}
    // The cycle the clock has run to: never ahead of the bus (a loaded state is checked).
    virtual int64_t ClockCycle() const { return 0; }
    // The picture-unit dots in a CPU cycle, from the bus that runs the board, for RaiseIrqOnCycle.
    void SetCycleDots(int dots) { m_nCycleDots = dots; }

    // A sound chip on the board, which the audio unit runs and mixes; null for none. Its
    // registers are written after the audio unit has run up to the write. Read once, when the
    // machine connects the board.
    virtual ICartridgeSound* Sound() { return nullptr; }

    // The board's own state section: its registers and interrupt.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);
    // A copy for staging a state: same memories, same registers.
    virtual std::unique_ptr<CBoard> Clone() const = 0;

    static constexpr uint32_t STATE_TAG = StateTag("BORD");

protected:
    virtual void SaveRegisters(CStateWriter& writer) const = 0;
    virtual void LoadRegisters(CStateReader& reader) = 0;
    // Points every page at what the registers select.
    virtual void UpdateBanks() = 0;

    // Any 8 KB page of $6000-$FFFF (page 0 is $6000, page 4 $E000, as CCpuBanks counts): a PRG
    // ROM bank, a PRG RAM bank (open bus when the cartridge has none), or open bus. Banks
    // wrap at the memory's size; each page is writable or not by itself.
    void MapRom(int page, int bank);
    void MapRam(int page, int bank, bool writable);
    void Unmap(int page);
    // $8000-$FFFF in 8, 16 or 32 KB banks (slot counted in the bank's own size); the bank
    // number wraps at the ROM's size.
    void MapPrg8(int slot, int bank);
    void MapPrg16(int slot, int bank);
    void MapPrg32(int bank);
    // $6000-$7FFF: 8 KB bank of PRG RAM, or nothing (open bus) when disabled or absent.
    void MapPrgRam(int bank, bool enabled, bool writable);
    // Pattern memory in 1, 2, 4 or 8 KB banks.
    void MapChr1(int slot, int bank);
    void MapChr4(int slot, int bank);
    void MapChr8(int bank);
    void SetMirroring(Mirroring mirroring);
    int PrgBanks8() const { return static_cast<int>(m_memory.prgRom.size() / PRG_PAGE); }
    int PrgBanks16() const { return std::max(1, PrgBanks8() / 2); }
    // Raises the interrupt output as picture-unit dot `dot` runs.
    void RaiseIrq(int64_t dot)
    {
        m_bIrq = true;
        m_nIrqDot = dot;
    }
    void ClearIrq() { m_bIrq = false; }
    // Raises the interrupt output in CPU cycle `cycle`: the CPU sees it when it polls after
    // that cycle.
    void RaiseIrqOnCycle(int64_t cycle) { RaiseIrq(cycle * m_nCycleDots); }

    CBoardMemory m_memory;
    CCpuBanks m_cpuBanks;
    CPpuBanks m_ppuBanks;

private:
    bool m_bIrq = false;
    int64_t m_nIrqDot = 0;
    int m_nCycleDots = 0;
};

// The copy that staging needs, written once for every board (TBase: a board this one varies).
template <typename TBoard, typename TBase = CBoard>
class CBoardBase : public TBase {
public:
    using TBase::TBase;
    std::unique_ptr<CBoard> Clone() const override
    {
        return std::make_unique<TBoard>(static_cast<const TBoard&>(*this));
    }
};
