#include <gtest/gtest.h>

#include "BoardRig.h"
#include "cart/CMmc3Board.h"
#include "cart/CMmc6Board.h"

namespace {

TEST(Mmc3Board, BankRegistersWithPrgAndChrInversion)
{
    BoardRig rig(128 * 1024, 256 * 1024);
    const auto board = rig.Make<CMmc3Board>();
    const uint8_t banks[8] = {10, 21, 40, 41, 42, 43, 3, 5};
    for (int r = 0; r < 8; ++r) {
        board->WriteRegister(0x8000, static_cast<uint8_t>(r), 0);
        board->WriteRegister(0x8001, banks[r], 0);
    }
    EXPECT_EQ(BoardRig::Prg(*board, 0), 3);
    EXPECT_EQ(BoardRig::Prg(*board, 1), 5);
    EXPECT_EQ(BoardRig::Prg(*board, 2), 14);
    EXPECT_EQ(BoardRig::Prg(*board, 3), 15);
    // 2 KB registers drop their low bit.
    const int chr[8] = {10, 11, 20, 21, 40, 41, 42, 43};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(BoardRig::Chr(*board, i), chr[i]) << i;
    }
    board->WriteRegister(0x8000, 0xC0, 0);
    EXPECT_EQ(BoardRig::Prg(*board, 0), 14);
    EXPECT_EQ(BoardRig::Prg(*board, 2), 3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(BoardRig::Chr(*board, i ^ 4), chr[i]) << i;
    }
}

TEST(Mmc3Board, MirroringAndRamProtection)
{
    BoardRig rig(128 * 1024, 8192, true);
    const auto board = rig.Make<CMmc3Board>();
    board->WriteRegister(0xA000, 1, 0);
    EXPECT_EQ(BoardRig::NameTable(*board, 1), 0);
    EXPECT_EQ(BoardRig::NameTable(*board, 2), 1);
    board->WriteRegister(0xA001, 0xC0, 0);
    EXPECT_EQ(BoardRig::PrgRam(*board), 0);
    EXPECT_FALSE(board->CpuBanks().writable[0]);
    board->WriteRegister(0xA001, 0x00, 0);
    EXPECT_EQ(BoardRig::PrgRam(*board), -1);

    BoardRig four(128 * 1024, 8192, true, 0x2000, Mirroring::FourScreen);
    const auto fourScreen = four.Make<CMmc3Board>();
    fourScreen->WriteRegister(0xA000, 1, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BoardRig::NameTable(*fourScreen, i), 2 + i);
    }
}

// Clocks the counter with rises far apart (A12 long low), and reports the IRQ line after each.
std::vector<bool> Clock(CMmc3Board& board, int count, int64_t& dot)
{
    std::vector<bool> lines;
    for (int i = 0; i < count; ++i) {
        board.OnA12Fall(dot);
        dot += 341;
        board.OnA12Rise(dot);
        lines.push_back(board.IrqLine());
    }
    return lines;
}

TEST(Mmc3Board, CounterReloadsCountsDownAndInterruptsAtZero)
{
    BoardRig rig(128 * 1024, 8192, true);
    const auto board = rig.Make<CMmc3Board>();
    int64_t dot = 0;
    board->WriteRegister(0xC000, 2, 0);
    board->WriteRegister(0xC001, 0, 0);
    board->WriteRegister(0xE001, 0, 0);
    EXPECT_EQ(board->IrqClocksLeft(), 3);
    EXPECT_EQ(Clock(*board, 3, dot), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(board->IrqClocksLeft(), 0);
    board->WriteRegister(0xE000, 0, 0);
    EXPECT_FALSE(board->IrqLine());
    EXPECT_EQ(board->IrqClocksLeft(), 0);
    board->WriteRegister(0xE001, 0, 0);
    EXPECT_EQ(board->IrqClocksLeft(), 3);
}

TEST(Mmc3Board, ShortLowTimesOnA12DoNotClock)
{
    BoardRig rig(128 * 1024, 8192, true);
    const auto board = rig.Make<CMmc3Board>();
    board->WriteRegister(0xC000, 0, 0);
    board->WriteRegister(0xC001, 0, 0);
    board->WriteRegister(0xE001, 0, 0);
    // Low for 4 dots, as between two sprites' pattern fetches: filtered.
    board->OnA12Fall(1000);
    board->OnA12Rise(1004);
    EXPECT_FALSE(board->IrqLine());
    board->OnA12Fall(1010);
    board->OnA12Rise(1030);
    EXPECT_TRUE(board->IrqLine());
    // The output rises with the dot that clocks it: an access at that dot count still sees it low.
    EXPECT_FALSE(board->IrqLineAt(1030));
    EXPECT_TRUE(board->IrqLineAt(1031));
}

TEST(Mmc3Board, TheRevisionsDifferOnALatchOfZero)
{
    struct Case {
        uint8_t submapper;
        std::vector<bool> lines;
    };
    // After the reload asked by $C001, a latch of 0 interrupts at every clock on the later
    // revision, and only at the asked reload on the earlier one and on the MMC6.
    for (const Case& c : {Case{0, {true, true, true}}, Case{CMmc3Board::EARLIER_REVISION, {true, false, false}},
                          Case{CMmc6Board::SUBMAPPER, {true, false, false}}}) {
        BoardRig rig(128 * 1024, 8192, true, 0x2000, Mirroring::Vertical, c.submapper);
        const std::unique_ptr<CMmc3Board> board = c.submapper == CMmc6Board::SUBMAPPER
                                                      ? std::unique_ptr<CMmc3Board>(rig.Make<CMmc6Board>())
                                                      : rig.Make<CMmc3Board>();
        board->WriteRegister(0xC000, 0, 0);
        board->WriteRegister(0xC001, 0, 0);
        board->WriteRegister(0xE001, 0, 0);
        std::vector<bool> lines;
        int64_t dot = 0;
        for (int i = 0; i < 3; ++i) {
            lines.push_back(Clock(*board, 1, dot)[0]);
            board->WriteRegister(0xE000, 0, 0);
            board->WriteRegister(0xE001, 0, 0);
        }
        EXPECT_EQ(lines, c.lines) << int(c.submapper);
    }
}

}  // namespace
