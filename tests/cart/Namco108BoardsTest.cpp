#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardRig.h"
#include "cart/CCartridge.h"
#include "cart/CNamco108Board.h"
#include "cart/CNamcot3425Board.h"
#include "cart/CNamcot3433Board.h"
#include "cart/CNamcot3446Board.h"
#include "cart/CNamcot3453Board.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

struct Namco108Case {
    const char* name;
    std::unique_ptr<CBoard> (*make)(BoardRig& rig);
    // The 1 KB pattern banks at $0000-$1FFF and the name-table pages after the writes below.
    std::vector<int> chr;
    std::vector<int> nameTables;
};

template <typename TBoard>
std::unique_ptr<CBoard> Make(BoardRig& rig)
{
    return rig.Make<TBoard>();
}

std::vector<int> ChrPages(const CBoard& board)
{
    std::vector<int> pages;
    for (int i = 0; i < 8; ++i) {
        pages.push_back(BoardRig::Chr(board, i));
    }
    return pages;
}

std::vector<int> NameTablePages(const CBoard& board)
{
    std::vector<int> pages;
    for (int i = 0; i < 4; ++i) {
        pages.push_back(BoardRig::NameTable(board, i));
    }
    return pages;
}

class Namco108Boards : public testing::TestWithParam<Namco108Case> {};

// R0-R7 written with bank numbers that show each board's wiring: bit 5 of R0 and R1 (mapper
// 95's name tables), bit 6 of the last write (mapper 154's one screen), 2 KB banks from R2-R5
// (mapper 76), the high 64 KB for $1000-$1FFF (mapper 88). The PRG banks take four bits, and
// $C000-$FFFF the last two, on every board.
TEST_P(Namco108Boards, BanksAndNameTablesFollowTheRegisters)
{
    BoardRig rig(128 * 1024, 128 * 1024);
    const std::unique_ptr<CBoard> board = GetParam().make(rig);
    const uint8_t banks[8] = {0x24, 0x0A, 0x03, 0x05, 0x07, 0x09, 0x12, 0x03};
    for (int r = 0; r < 8; ++r) {
        board->WriteRegister(0x8000, static_cast<uint8_t>(r), 0);
        board->WriteRegister(0x8001, banks[r], 0);
    }
    board->WriteRegister(0xA000, 0x40, 0);
    EXPECT_EQ(ChrPages(*board), GetParam().chr);
    EXPECT_EQ(NameTablePages(*board), GetParam().nameTables);
    EXPECT_EQ((std::vector<int>{BoardRig::Prg(*board, 0), BoardRig::Prg(*board, 1), BoardRig::Prg(*board, 2),
                                BoardRig::Prg(*board, 3)}),
              (std::vector<int>{2, 3, 14, 15}));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Namco108Boards,
    testing::Values(Namco108Case{"Mapper206", Make<CNamco108Board>, {36, 37, 10, 11, 3, 5, 7, 9}, {0, 1, 0, 1}},
                    Namco108Case{"Mapper88", Make<CNamcot3433Board>, {36, 37, 10, 11, 67, 69, 71, 73}, {0, 1, 0, 1}},
                    Namco108Case{"Mapper154", Make<CNamcot3453Board>, {36, 37, 10, 11, 67, 69, 71, 73}, {1, 1, 1, 1}},
                    Namco108Case{"Mapper95", Make<CNamcot3425Board>, {36, 37, 10, 11, 3, 5, 7, 9}, {1, 1, 0, 0}},
                    Namco108Case{"Mapper76", Make<CNamcot3446Board>, {6, 7, 10, 11, 14, 15, 18, 19}, {0, 1, 0, 1}}),
    [](const testing::TestParamInfo<Namco108Case>& info) { return std::string(info.param.name); });

TEST(Namco108Boards, Mapper154KeepsItsNameTableInItsState)
{
    BoardRig rig(128 * 1024, 128 * 1024);
    const auto board = rig.Make<CNamcot3453Board>();
    board->WriteRegister(0xC000, 0x40, 0);
    CStateWriter writer(0);
    board->SaveState(writer);
    const std::vector<uint8_t> bytes = writer.Finish();
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 0, error)) << error;
    const auto loaded = rig.Make<CNamcot3453Board>();
    loaded->LoadState(reader);
    EXPECT_EQ(NameTablePages(*loaded), (std::vector<int>{1, 1, 1, 1}));
}

TEST(Namco108Boards, CartridgesNameTheirBoardAndRefuseMoreThanFourBitsOfPrg)
{
    struct Case {
        uint16_t mapper;
        uint8_t prg16;
        const char* result;
    };
    const Case cases[] = {
        {206, 8, "Namco 108"},
        {95, 2, "Namco 108 (NAMCOT-3425)"},
        {76, 8, "Namco 108 (NAMCOT-3446)"},
        {154, 16, "mapper 154 (Namco 108 (NAMCOT-3453)) cannot map 256 KB of PRG ROM and 64 KB of CHR ROM"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, c.prg16, 8, static_cast<uint8_t>((c.mapper & 0x0F) << 4),
                                      static_cast<uint8_t>(c.mapper & 0xF0)};
        image.resize(16 + c.prg16 * 16384 + 8 * 8192, 0);
        std::string error;
        const auto cartridge = CCartridge::Load(image, "n.nes", error);
        EXPECT_EQ(cartridge ? cartridge->Description() : error, c.result);
    }
}

}  // namespace
