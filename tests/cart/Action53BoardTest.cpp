#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BoardRig.h"
#include "cart/CAction53Board.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

constexpr int32_t PRG_SIZE = 256 * 1024;
constexpr int32_t CHR_SIZE = 32 * 1024;

// Selects a register at $5000 and loads it from $8000.
void Load(CBoard& board, uint8_t reg, uint8_t value)
{
    board.WriteRegister(0x5000, reg, 0);
    board.WriteRegister(0x8000, value, 0);
}

// 8 KB banks as BoardRig numbers them (256 KB: 16 KB bank n is 8 KB banks 2n and 2n+1).
TEST(Action53Board, PrgModesGameSizesAndTheOuterBank)
{
    const struct {
        const char* what;
        uint8_t mode, outer, inner;
        int prg[4];
    } cases[] = {
        {"32 KB mode, 32 KB games: the outer bank alone", 0x00, 3, 5, {12, 13, 14, 15}},
        {"32 KB mode, 128 KB games: two inner bits", 0x20, 4, 3, {28, 29, 30, 31}},
        {"32 KB mode, 256 KB games: the inner register alone", 0x30, 0, 5, {20, 21, 22, 23}},
        {"$C000 fixed to the outer bank's last half, 64 KB games", 0x1C, 4, 3, {22, 23, 18, 19}},
        {"$8000 fixed to the outer bank's first half, 64 KB games", 0x18, 4, 3, {16, 17, 22, 23}},
        {"$C000 fixed, 32 KB games: inner bit 0 only", 0x0C, 4, 2, {16, 17, 18, 19}},
    };
    for (const auto& c : cases) {
        BoardRig rig(PRG_SIZE, CHR_SIZE, true);
        const auto board = rig.Make<CAction53Board>();
        Load(*board, 0x80, c.mode);
        Load(*board, 0x81, c.outer);
        Load(*board, 0x01, c.inner);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::Prg(*board, i), c.prg[i]) << c.what << ", slot " << i;
        }
    }
}

TEST(Action53Board, PowerOnShowsTheLastBankAtC000AndOnlyFiveThousandSelects)
{
    BoardRig rig(PRG_SIZE, CHR_SIZE, true);
    const auto board = rig.Make<CAction53Board>();
    EXPECT_EQ(board->IoPages(), 0x00F0);
    EXPECT_EQ(BoardRig::Prg(*board, 2), 30);
    EXPECT_EQ(BoardRig::Prg(*board, 3), 31);
    // A write below $8000 other than the select loads nothing; bit 7 and bit 0 select.
    board->WriteRegister(0x5FFF, 0x7E, 0);  // $00: the pattern bank
    board->WriteRegister(0x6000, 0x03, 0);
    EXPECT_EQ(BoardRig::Chr(*board, 0), 0);
    board->WriteRegister(0xFFFF, 0x02, 0);
    EXPECT_EQ(BoardRig::Chr(*board, 0), 16);
    EXPECT_EQ(BoardRig::Chr(*board, 7), 23);
}

TEST(Action53Board, MirroringFromTheModeAndBitFourInOneScreenModes)
{
    BoardRig rig(PRG_SIZE, CHR_SIZE, true);
    const auto board = rig.Make<CAction53Board>();
    const struct {
        uint8_t reg, value;
        int nameTable[4];
    } steps[] = {
        {0x80, 0x00, {0, 0, 0, 0}}, {0x00, 0x10, {1, 1, 1, 1}}, {0x01, 0x00, {0, 0, 0, 0}},
        {0x80, 0x01, {1, 1, 1, 1}}, {0x80, 0x02, {0, 1, 0, 1}}, {0x00, 0x10, {0, 1, 0, 1}},
        {0x80, 0x03, {0, 0, 1, 1}},
    };
    for (const auto& s : steps) {
        Load(*board, s.reg, s.value);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::NameTable(*board, i), s.nameTable[i]) << int{s.reg} << " " << int{s.value} << " " << i;
        }
    }
}

std::vector<uint8_t> StateOf(const std::vector<uint8_t>& registers)
{
    CStateWriter writer(1);
    writer.BeginSection(CBoard::STATE_TAG);
    writer.WriteFlag(false);
    for (const uint8_t byte : registers) {
        writer.Write8(byte);
    }
    writer.Write64(0);
    writer.EndSection();
    return writer.Finish();
}

TEST(Action53Board, StatesKeepTheRegistersAndRefuseFieldsOutOfRange)
{
    BoardRig rig(PRG_SIZE, CHR_SIZE, true);
    const auto board = rig.Make<CAction53Board>();
    Load(*board, 0x80, 0x2C);
    Load(*board, 0x81, 4);
    Load(*board, 0x00, 3);
    CStateWriter writer(1);
    board->SaveState(writer);
    const auto copy = rig.Make<CAction53Board>();
    CStateReader reader;
    std::string error;
    // The reader reads the bytes in place: they must outlive it.
    const std::vector<uint8_t> saved = writer.Finish();
    ASSERT_TRUE(reader.Open(saved, 1, error)) << error;
    copy->LoadState(reader);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BoardRig::Prg(*copy, i), BoardRig::Prg(*board, i));
    }
    EXPECT_EQ(BoardRig::Chr(*copy, 0), 24);
    copy->WriteRegister(0x8000, 7, 0);  // the select survived: $00 again
    EXPECT_EQ(BoardRig::Chr(*copy, 0), 24);

    const std::pair<std::vector<uint8_t>, const char*> bad[] = {
        {{4, 0, 0, 0, 0}, "register select out of range"},
        {{0, 4, 0, 0, 0}, "bank out of range"},
        {{0, 0, 16, 0, 0}, "bank out of range"},
        {{0, 0, 0, 0x40, 0}, "mode out of range"},
    };
    for (const auto& [registers, reason] : bad) {
        CStateReader badReader;
        const std::vector<uint8_t> state = StateOf(registers);
        ASSERT_TRUE(badReader.Open(state, 1, error)) << error;
        board->Clone()->LoadState(badReader);
        EXPECT_NE(badReader.Error().find(reason), std::string::npos) << badReader.Error();
    }
}

}  // namespace
