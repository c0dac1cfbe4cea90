#include <gtest/gtest.h>

#include <string>

#include "BoardRig.h"
#include "cart/CFme7Board.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

constexpr int DOTS = 3;

void Command(CBoard& board, uint8_t command, uint8_t value, int64_t cycle = 0)
{
    board.WriteRegister(0x8000, command, cycle);
    board.WriteRegister(0xA000, value, cycle);
}

TEST(Fme7Board, CommandsPickBanksRamAndMirroring)
{
    // 256 KB of PRG, 256 KB of pattern ROM, 32 KB of PRG RAM.
    BoardRig rig(256 * 1024, 256 * 1024, false, 0x8000, Mirroring::Horizontal);
    const auto board = rig.Make<CFme7Board>();
    for (int i = 0; i < 8; ++i) {
        Command(*board, static_cast<uint8_t>(i), static_cast<uint8_t>(200 + i));
    }
    Command(*board, 0x9, 5);
    Command(*board, 0xA, 0x47);  // bits above the bank's six ignored
    Command(*board, 0xB, 30);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(BoardRig::Chr(*board, i), 200 + i);
    }
    EXPECT_EQ(BoardRig::Prg(*board, 0), 5);
    EXPECT_EQ(BoardRig::Prg(*board, 1), 7);
    EXPECT_EQ(BoardRig::Prg(*board, 2), 30);
    EXPECT_EQ(BoardRig::Prg(*board, 3), 31);

    // $6000: ROM, RAM (banked, writable), RAM disabled (open bus).
    const struct {
        uint8_t value;
        int bank;
        bool writable;
    } lows[] = {{0x0C, 12, false}, {0xC2, 2, true}, {0x42, -1, false}, {0x8D, 13, false}};
    for (const auto& low : lows) {
        Command(*board, 0x8, low.value);
        EXPECT_EQ(BoardRig::PrgRam(*board), low.bank) << int{low.value};
        EXPECT_EQ(board->CpuBanks().writable[0], low.writable) << int{low.value};
    }
    const int pages[4][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        Command(*board, 0xC, mode);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::NameTable(*board, i), pages[mode][i]) << int{mode} << " " << i;
        }
    }
}

TEST(Fme7Board, TheCounterInterruptsAsItWrapsAndOnlyWhenBothEnabled)
{
    BoardRig rig(128 * 1024, 8192, true);
    const auto board = rig.Make<CFme7Board>();
    board->SetCycleDots(DOTS);
    board->RunClockTo(1000);
    Command(*board, 0xE, 0x2C, 1000);
    Command(*board, 0xF, 0x01, 1000);  // 300
    Command(*board, 0xD, 0x81, 1000);
    // 300 cycles to reach 0, the wrap in the next: cycle 1300, seen from 1301 on.
    EXPECT_EQ(board->NextEventCycle(), 1301);
    board->RunClockTo(1300);
    EXPECT_FALSE(board->IrqLine());
    board->RunClockTo(1301);
    EXPECT_TRUE(board->IrqLineAt(1300 * DOTS + 1));
    EXPECT_FALSE(board->IrqLineAt(1300 * DOTS));
    EXPECT_EQ(board->NextEventCycle(), CBoard::NO_EVENT);

    // Acknowledged, the counter goes on from $FFFF: a run past a whole wrap interrupts again,
    // on the cycle the count reaches 0 again.
    Command(*board, 0xD, 0x81, 1301);
    EXPECT_EQ(board->NextEventCycle(), 1301 + 0xFFFF + 1);
    board->RunClockTo(200000);
    EXPECT_TRUE(board->IrqLineAt((1301 + 0xFFFF) * DOTS + 1));
    EXPECT_FALSE(board->IrqLineAt((1301 + 0xFFFF) * DOTS));

    // Counting without interrupts, and interrupts without counting: no event.
    Command(*board, 0xD, 0x80, 200000);
    EXPECT_FALSE(board->IrqLine());
    EXPECT_EQ(board->NextEventCycle(), CBoard::NO_EVENT);
    Command(*board, 0xD, 0x01, 200000);
    board->RunClockTo(400000);
    EXPECT_FALSE(board->IrqLine());
}

TEST(Fme7Board, StatesKeepTheCountAndRefuseFieldsOutOfRange)
{
    BoardRig rig(128 * 1024, 8192, true);
    const auto board = rig.Make<CFme7Board>();
    board->SetCycleDots(DOTS);
    Command(*board, 0xE, 100);
    Command(*board, 0xD, 0x81);
    board->RunClockTo(40);
    CStateWriter writer(1);
    board->SaveState(writer);
    const std::vector<uint8_t> bytes = writer.Finish();
    const auto copy = board->Clone();
    copy->PowerOn();
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 1, error)) << error;
    copy->LoadState(reader);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    EXPECT_EQ(copy->NextEventCycle(), 101);

    // The section as the board writes it, with one field out of range.
    struct Crafted {
        uint8_t command;
        uint8_t mirroring;
        int64_t clock;
        const char* reason;
    };
    const Crafted cases[] = {
        {0x10, 0, 0, "an FME-7 command out of range"},
        {0, 4, 0, "an FME-7 mirroring out of range"},
        {0, 0, -5, "an FME-7 counter cycle out of range"},
    };
    for (const Crafted& c : cases) {
        CStateWriter crafted(1);
        crafted.BeginSection(CBoard::STATE_TAG);
        crafted.WriteFlag(false);
        crafted.Write8(c.command);
        for (int i = 0; i < 8 + 1 + 3; ++i) {
            crafted.Write8(0);
        }
        crafted.Write8(c.mirroring);
        crafted.Write8(0);
        crafted.Write16(0);
        crafted.Write64(static_cast<uint64_t>(c.clock));
        crafted.Write64(0);
        crafted.EndSection();
        const std::vector<uint8_t> craftedBytes = crafted.Finish();
        CStateReader craftedReader;
        ASSERT_TRUE(craftedReader.Open(craftedBytes, 1, error)) << error;
        board->Clone()->LoadState(craftedReader);
        EXPECT_TRUE(craftedReader.Failed()) << c.reason;
        EXPECT_NE(craftedReader.Error().find(c.reason), std::string::npos) << craftedReader.Error();
    }
}

}  // namespace
