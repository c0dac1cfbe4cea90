#include <gtest/gtest.h>

#include <string>

#include "BoardRig.h"
#include "cart/CAxromBoard.h"
#include "cart/CBnromBoard.h"
#include "cart/CCamericaBoard.h"
#include "cart/CCnromBoard.h"
#include "cart/CCnromProtectBoard.h"
#include "cart/CColorDreamsBoard.h"
#include "cart/CGxromBoard.h"
#include "cart/CQuattroBoard.h"
#include "cart/CUnrom512Board.h"
#include "cart/CUxromBoard.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

struct BanksCase {
    std::string name;
    std::unique_ptr<CBoard> (*make)(BoardRig& rig);
    uint16_t address;
    uint8_t value;
    // 8 KB banks at $8000-$E000, then the 1 KB pattern banks at $0000 and $1C00.
    int prg[4];
    int chr[2];
};

template <typename TBoard>
std::unique_ptr<CBoard> MakeLatch(BoardRig& rig)
{
    return rig.Make<TBoard>(false);
}

// 256 KB of PRG and 32 KB of pattern ROM under every board.
const BanksCase BANKS[] = {
    {"UxromSwitchesTheLowSixteenKilobytesAndFixesTheLast", MakeLatch<CUxromBoard>, 0x8000, 5, {10, 11, 30, 31}, {0, 7}},
    {"CnromSwitchesEightKilobytesOfPatterns", MakeLatch<CCnromBoard>, 0xFFFF, 2, {0, 1, 2, 3}, {16, 23}},
    {"AxromSwitchesThirtyTwoKilobytes", MakeLatch<CAxromBoard>, 0x9000, 0x13, {12, 13, 14, 15}, {0, 7}},
    {"BnromSwitchesThirtyTwoKilobytes", MakeLatch<CBnromBoard>, 0xC000, 7, {28, 29, 30, 31}, {0, 7}},
    {"GxromTakesPrgFromBitsFourAndFiveAndPatternsFromBitsZeroAndOne", MakeLatch<CGxromBoard>, 0x8000, 0x21,
     {8, 9, 10, 11}, {8, 15}},
    {"ColorDreamsTakesPrgFromBitsZeroAndOneAndPatternsFromTheHighNibble", MakeLatch<CColorDreamsBoard>, 0x8000,
     0x31, {4, 5, 6, 7}, {24, 31}},
    {"CamericaSwitchesTheLowSixteenKilobytesFromTheUpperHalf",
     [](BoardRig& rig) -> std::unique_ptr<CBoard> { return rig.Make<CCamericaBoard>(); }, 0xC000, 3,
     {6, 7, 30, 31}, {0, 7}},
};

class LatchBoardBanks : public testing::TestWithParam<BanksCase> {};

TEST_P(LatchBoardBanks, AWriteSelectsTheDocumentedBanks)
{
    const BanksCase& c = GetParam();
    BoardRig rig(256 * 1024, 32 * 1024);
    const auto board = c.make(rig);
    board->WriteRegister(c.address, c.value, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BoardRig::Prg(*board, i), c.prg[i]) << "PRG slot " << i;
    }
    EXPECT_EQ(BoardRig::Chr(*board, 0), c.chr[0]);
    EXPECT_EQ(BoardRig::Chr(*board, 7), c.chr[1]);

    // The registers survive a state, read into a copy of the board.
    CStateWriter writer(1);
    board->SaveState(writer);
    const std::vector<uint8_t> bytes = writer.Finish();
    BoardRig fresh(256 * 1024, 32 * 1024);
    const auto copy = c.make(fresh)->Clone();
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 1, error)) << error;
    copy->LoadState(reader);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    EXPECT_EQ(BoardRig::Prg(*copy, 0), c.prg[0]);
    EXPECT_EQ(BoardRig::Chr(*copy, 7), c.chr[1]);
}

INSTANTIATE_TEST_SUITE_P(Boards, LatchBoardBanks, testing::ValuesIn(BANKS),
                         [](const testing::TestParamInfo<BanksCase>& info) { return info.param.name; });

TEST(AxromBoard, BitFourChoosesTheOneScreen)
{
    BoardRig rig(128 * 1024, 8192);
    const auto board = rig.Make<CAxromBoard>(false);
    for (const auto& [value, page] : {std::pair{0x10, 1}, std::pair{0x00, 0}}) {
        board->WriteRegister(0x8000, static_cast<uint8_t>(value), 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::NameTable(*board, i), page) << value;
        }
    }
}

TEST(CamericaBoard, FireHawkChoosesItsScreenAndOthersKeepTheHeadersMirroring)
{
    BoardRig fireHawk(128 * 1024, 8192, true, 0, Mirroring::Vertical, 1);
    const auto board = fireHawk.Make<CCamericaBoard>();
    board->WriteRegister(0x9000, 0x10, 0);
    EXPECT_EQ(BoardRig::NameTable(*board, 0), 1);
    EXPECT_EQ(BoardRig::NameTable(*board, 2), 1);

    BoardRig plain(128 * 1024, 8192, true, 0, Mirroring::Vertical, 0);
    const auto other = plain.Make<CCamericaBoard>();
    other->WriteRegister(0x9000, 0x10, 0);
    EXPECT_EQ(BoardRig::NameTable(*other, 0), 0);
    EXPECT_EQ(BoardRig::NameTable(*other, 1), 1);
}

// Quattro: the block from $8000-$BFFF writes (bits 3-4, swapped on the Aladdin Deck Enhancer),
// the page from $C000-$FFFF writes; $C000 shows the block's last page.
TEST(QuattroBoard, BlockAndPageRegistersAndTheAladdinWiring)
{
    const struct {
        uint8_t submapper;
        uint8_t blockValue;
        int prg[4];
    } cases[] = {
        {0, 0x08, {12, 13, 14, 15}},  // block 1 (8 KB banks 8-15), page 2
        {0, 0x10, {20, 21, 22, 23}},  // block 2
        {1, 0x08, {20, 21, 22, 23}},  // bit 3 is the block's high bit
        {1, 0x10, {12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        BoardRig rig(256 * 1024, 8192, true, 0, Mirroring::Vertical, c.submapper);
        const auto board = rig.Make<CQuattroBoard>();
        board->WriteRegister(0x8000, c.blockValue, 0);
        board->WriteRegister(0xC000, 0x02, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::Prg(*board, i), c.prg[i]) << int{c.submapper} << " " << int{c.blockValue} << " " << i;
        }
    }
}

TEST(QuattroBoard, AStateWithABankOutOfRangeIsRefused)
{
    BoardRig rig(256 * 1024, 8192, true);
    const auto board = rig.Make<CQuattroBoard>();
    for (const auto& [block, page] : {std::pair{4, 0}, std::pair{0, 4}}) {
        CStateWriter writer(1);
        writer.BeginSection(CBoard::STATE_TAG);
        writer.WriteFlag(false);
        writer.Write8(static_cast<uint8_t>(block));
        writer.Write8(static_cast<uint8_t>(page));
        writer.Write64(0);
        writer.EndSection();
        const std::vector<uint8_t> bytes = writer.Finish();
        CStateReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(bytes, 1, error)) << error;
        board->Clone()->LoadState(reader);
        EXPECT_NE(reader.Error().find("a Quattro bank out of range"), std::string::npos) << reader.Error();
    }
}

TEST(LatchBoard, WithBusConflictsTheLatchTakesTheValueAndedWithTheRomByte)
{
    // Every byte of 16 KB bank n is 2n or 2n+1: at $8000 the ROM drives 0 (bank 0's first byte).
    BoardRig rig(128 * 1024, 8192, true, 0);
    const auto conflicts = rig.Make<CUxromBoard>(true);
    const auto clean = rig.Make<CUxromBoard>(false);
    // $C000 shows the last bank, whose bytes are 14: 5 & 14 = 4, bank 4 (8 KB banks 8 and 9).
    conflicts->WriteRegister(0xC000, 5, 0);
    clean->WriteRegister(0xC000, 5, 0);
    EXPECT_EQ(BoardRig::Prg(*conflicts, 0), 8);
    EXPECT_EQ(BoardRig::Prg(*clean, 0), 10);
}

// CNROM with protection diodes: the latch value enables the pattern ROM or leaves the bus
// undriven ($FF), keyed by the submapper, or by the heuristic without one.
TEST(CnromProtectBoard, TheLatchEnablesThePatternRomBySubmapperOrHeuristic)
{
    const struct {
        uint8_t submapper;
        uint8_t latch;
        bool enabled;
    } cases[] = {
        {0, 0x00, false}, {0, 0x13, false}, {0, 0x20, false}, {0, 0x01, true}, {0, 0x21, true}, {0, 0x03, true},
        {4, 0x00, true},  {4, 0x01, false}, {5, 0x01, true},  {5, 0x21, true}, {5, 0x02, false}, {6, 0x02, true},
        {6, 0x03, false}, {7, 0x03, true},  {7, 0x13, true},  {7, 0x00, false},
    };
    for (const auto& c : cases) {
        BoardRig rig(32 * 1024, 8192, false, 0, Mirroring::Vertical, c.submapper);
        rig.chr[0x1C00] = 0x5A;
        const auto board = rig.Make<CCnromProtectBoard>();
        board->WriteRegister(0x8000, c.latch, 0);
        const int expected = c.enabled ? 0 : 0xFF;
        EXPECT_EQ(BoardRig::Chr(*board, 0), expected) << int{c.submapper} << " " << int{c.latch};
        EXPECT_EQ(board->PpuBanks().pattern[7][0], c.enabled ? 0x5A : 0xFF) << int{c.submapper} << " " << int{c.latch};
        EXPECT_FALSE(board->PpuBanks().patternWritable[0]);
        EXPECT_EQ(BoardRig::Prg(*board, 3), 3);

        // The latch survives a state: a copy loaded from it shows the same pattern memory.
        CStateWriter writer(1);
        board->SaveState(writer);
        const std::vector<uint8_t> bytes = writer.Finish();
        const auto copy = rig.Make<CCnromProtectBoard>();
        CStateReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(bytes, 1, error)) << error;
        copy->LoadState(reader);
        ASSERT_FALSE(reader.Failed()) << reader.Error();
        EXPECT_EQ(BoardRig::Chr(*copy, 0), expected);
    }
}

// UNROM 512: bits 0-4 the 16 KB bank at $8000, bits 5-6 the pattern bank, bit 7 the screen when
// the header asks for one switched screen (bits 3 and 0 of byte 6: %10).
TEST(Unrom512Board, PrgAndPatternBanksAndTheHeadersMirroring)
{
    const struct {
        Mirroring mirroring;
        bool verticalBit;
        uint8_t latch;
        int prg[4];
        int chr0;
        int nameTable[4];
    } cases[] = {
        {Mirroring::Horizontal, false, 0xFF, {62, 63, 62, 63}, 24, {0, 0, 1, 1}},
        {Mirroring::Vertical, true, 0x25, {10, 11, 62, 63}, 8, {0, 1, 0, 1}},
        {Mirroring::FourScreen, false, 0x40, {0, 1, 62, 63}, 16, {0, 0, 0, 0}},
        {Mirroring::FourScreen, false, 0x83, {6, 7, 62, 63}, 0, {1, 1, 1, 1}},
        {Mirroring::FourScreen, true, 0x80, {0, 1, 62, 63}, 0, {2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        BoardRig rig(512 * 1024, 32 * 1024, true, 0, c.mirroring);
        rig.memory.verticalBit = c.verticalBit;
        const auto board = rig.Make<CUnrom512Board>();
        board->WriteRegister(0xC000, c.latch, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::Prg(*board, i), c.prg[i]) << int{c.latch} << " PRG " << i;
            EXPECT_EQ(BoardRig::NameTable(*board, i), c.nameTable[i]) << int{c.latch} << " screen " << i;
        }
        EXPECT_EQ(BoardRig::Chr(*board, 0), c.chr0) << int{c.latch};
        EXPECT_TRUE(board->PpuBanks().patternWritable[0]);
    }
}

}  // namespace
