#include <gtest/gtest.h>

#include <vector>

#include "AccurateBusRig.h"
#include "cart/BoardRig.h"
#include "cart/CNinaBoard.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

constexpr uint16_t RAM_BYTE = 0x0010;

// A board with registers on the pages at $4000 (from $4020), $5000 and $7C00, each read
// answering the address's low byte; PRG ROM at $6000, PRG RAM at $A000, nothing at $C000, and
// a clock that interrupts on a cycle a write to $8000 sets (its low byte times 16 cycles on).
class CSeamBoard final : public CBoardBase<CSeamBoard> {
public:
    static constexpr uint16_t PAGES = (1u << 0) | (1u << 4) | (1u << 15);
    struct Access {
        uint16_t address;
        int value;  // -1 for a read
        int64_t cycle;
    };

    using CBoardBase::CBoardBase;

    uint16_t IoPages() const override { return PAGES; }
    uint8_t ReadRegister(uint16_t address, uint8_t /*openBus*/, int64_t cycle) override
    {
        accesses.push_back({address, -1, cycle});
        return static_cast<uint8_t>(address);
    }
    uint8_t PeekRegister(uint16_t address) const override { return static_cast<uint8_t>(address); }
    void WriteRegister(uint16_t address, uint8_t value, int64_t cycle) override
    {
        accesses.push_back({address, value, cycle});
        if (address >= 0x8000) {
            m_nIrqCycle = cycle + value * 16;
            ClearIrq();
        }
    }

    bool HasClock() const override { return true; }
    int64_t NextEventCycle() const override { return IrqLine() ? NO_EVENT : m_nIrqCycle + 1; }
    void RunClockTo(int64_t cycle) override
    {
        clockRuns.push_back(cycle);
        if (cycle > m_nIrqCycle && !IrqLine()) {
            RaiseIrqOnCycle(m_nIrqCycle);
        }
    }

    std::vector<Access> accesses;
    std::vector<int64_t> clockRuns;

protected:
    void SaveRegisters(CStateWriter& /*writer*/) const override {}
    void LoadRegisters(CStateReader& /*reader*/) override {}
    void UpdateBanks() override
    {
        MapRom(0, 3);
        MapRom(1, 0);
        MapRam(2, 1, true);
        Unmap(3);
        MapRom(4, 15);
    }

private:
    int64_t m_nIrqCycle = NO_EVENT - 1;
};

// The bus rig with the seam board in place of the cartridge's: 128 KB of PRG ROM, 16 KB of RAM.
struct SeamRig {
    SeamRig() : memory(128 * 1024, 8192, true, 0x4000)
    {
        board = memory.Make<CSeamBoard>();
        rig.Bus().ConnectBoard(board.get());
        rig.Bus().Resync();
    }
    // Puts value on the data bus, then reads address.
    uint8_t ReadAfter(uint8_t value, uint16_t address)
    {
        rig.Bus().Write(RAM_BYTE, value);
        return rig.Bus().Read(address);
    }

    CAccurateBusRig rig;
    BoardRig memory;
    std::unique_ptr<CSeamBoard> board;
};

TEST(BoardSeam, ClaimedPagesReachTheBoardAndTheRestStaysOpenBus)
{
    SeamRig seam;
    CAccurateBus& bus = seam.rig.Bus();
    // The console's registers and unclaimed pages, then claimed ones.
    EXPECT_EQ(seam.ReadAfter(0xA5, 0x4018), 0xA5);
    EXPECT_EQ(seam.ReadAfter(0xA5, 0x401F), 0xA5);
    EXPECT_EQ(seam.ReadAfter(0xA5, 0x4400), 0xA5);
    EXPECT_EQ(seam.ReadAfter(0xA5, 0x5FFF), 0xA5);
    EXPECT_TRUE(seam.board->accesses.empty());
    const int64_t readCycle = seam.rig.Cycles() + 1;
    EXPECT_EQ(seam.ReadAfter(0xA5, 0x4020), 0x20);
    EXPECT_EQ(seam.ReadAfter(0xA5, 0x53FF), 0xFF);
    EXPECT_EQ(bus.Read(0x4400), 0xFF) << "a board's answer drives the data bus";

    for (const uint16_t address : {uint16_t{0x4017}, uint16_t{0x5400}, uint16_t{0x6000}, uint16_t{0x7BFF}}) {
        bus.Write(address, 0x11);
    }
    const int64_t writeCycle = seam.rig.Cycles();
    bus.Write(0x7FFD, 0x22);
    bus.Write(0x4020, 0x33);
    ASSERT_EQ(seam.board->accesses.size(), 4u);
    EXPECT_EQ(seam.board->accesses[0].address, 0x4020);
    EXPECT_EQ(seam.board->accesses[0].cycle, readCycle);
    EXPECT_EQ(seam.board->accesses[2].address, 0x7FFD);
    EXPECT_EQ(seam.board->accesses[2].value, 0x22);
    EXPECT_EQ(seam.board->accesses[2].cycle, writeCycle);
    EXPECT_EQ(seam.board->accesses[3].value, 0x33);

    // A debugger's peek sees the registers without reaching the board.
    EXPECT_EQ(bus.Peek(0x5123), 0x23);
    EXPECT_EQ(bus.Peek(0x4400), 0);
    EXPECT_EQ(bus.Peek(0x4018), 0);
    EXPECT_EQ(seam.board->accesses.size(), 4u);
}

TEST(BoardSeam, AnyPageHoldsRomOrRamAndOnlyWritablePagesTakeWrites)
{
    SeamRig seam;
    CAccurateBus& bus = seam.rig.Bus();
    EXPECT_EQ(bus.Read(0x6000), 3) << "ROM bank 3 at $6000";
    EXPECT_EQ(bus.Read(0xA000), 1) << "RAM bank 1 at $A000";
    EXPECT_EQ(seam.ReadAfter(0x5A, 0xC000), 0x5A) << "nothing at $C000";
    EXPECT_EQ(bus.Read(0xE000), 15);

    bus.Write(0x6001, 0x77);
    bus.Write(0xA001, 0x66);
    EXPECT_EQ(bus.Read(0x6001), 3);
    EXPECT_EQ(bus.Read(0xA001), 0x66);
    EXPECT_EQ(seam.memory.prgRam[0x2001], 0x66);
    EXPECT_TRUE(seam.board->CpuBanks().written);
    EXPECT_EQ(seam.memory.prg[0x6001], 3) << "ROM untouched";
}

TEST(BoardSeam, ABoardClockRunsAtItsEventAndBeforeItsRegistersOnly)
{
    SeamRig seam;
    CAccurateBus& bus = seam.rig.Bus();
    seam.rig.ReadUntil(1000);
    seam.board->clockRuns.clear();
    bus.Write(0x8000, 10);  // interrupt on cycle 1160
    EXPECT_EQ(seam.board->clockRuns, std::vector<int64_t>{1000});

    seam.rig.ReadUntil(1160);
    EXPECT_FALSE(bus.IrqLine());
    bus.Read(RAM_BYTE);
    EXPECT_TRUE(bus.IrqLine()) << "the CPU sees the interrupt after its cycle";
    // The run before the write, then the one at the event: none for the cycles between.
    EXPECT_EQ(seam.board->clockRuns, (std::vector<int64_t>{1000, 1161}));

    seam.rig.ReadUntil(5000);
    EXPECT_EQ(seam.board->clockRuns.size(), 2u) << "no event once the interrupt is up";
    bus.Write(0x8000, 0xFF);
    EXPECT_FALSE(bus.IrqLine()) << "a write acknowledges it";
}

// NINA-03/06 latches writes to $4100-$5FFF with address bit 8 set: bit 3 the 32 KB bank,
// bits 0-2 the pattern bank.
TEST(BoardSeam, TheNinaLatchTakesOnlyItsDecodedAddresses)
{
    CAccurateBusRig rig;
    BoardRig memory(64 * 1024, 64 * 1024, false, 0);
    const auto board = memory.Make<CNinaBoard>();
    rig.Bus().ConnectBoard(board.get());
    rig.Bus().Resync();
    const struct {
        uint16_t address;
        uint8_t value;
        int prg;  // 8 KB bank at $8000
        int chr;  // 1 KB bank at PPU $0000
    } writes[] = {
        {0x4100, 0x09, 4, 8}, {0x4200, 0x00, 4, 8}, {0x4020, 0x00, 4, 8}, {0x8000, 0x00, 4, 8},
        {0x6100, 0x00, 4, 8}, {0x5F00, 0x07, 0, 56}, {0x43FF, 0x08, 4, 0},
    };
    for (const auto& w : writes) {
        rig.Bus().Write(w.address, w.value);
        EXPECT_EQ(rig.Bus().Peek(0x8000), w.prg) << std::hex << w.address;
        EXPECT_EQ(BoardRig::Chr(*board, 0), w.chr) << std::hex << w.address;
    }
    EXPECT_EQ(rig.Bus().Peek(0xE000), 7);
}

}  // namespace
