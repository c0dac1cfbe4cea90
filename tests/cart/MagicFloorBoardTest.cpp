#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRig.h"
#include "cart/CMagicFloorBoard.h"
#include "cart/CartHeader.h"

namespace {

// The console's name-table RAM is the pattern memory too; header byte 6's bits 3 and 0 choose
// which picture-unit address line drives its A10, for pattern and name-table pages alike.
TEST(MagicFloorBoard, TheHeadersWiringPicksTheRamPageOfEveryPatternAndNameTablePage)
{
    const struct {
        Mirroring mirroring;
        bool verticalBit;
        int pattern[8];
        int nameTable[4];
    } cases[] = {
        {Mirroring::Horizontal, false, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 1, 1}},  // A11
        {Mirroring::Vertical, true, {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1}},    // A10
        {Mirroring::FourScreen, false, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0}},  // A12
        {Mirroring::FourScreen, true, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1}},   // A13
    };
    for (const auto& c : cases) {
        BoardRig rig(32 * 1024, 0, true, 0, c.mirroring);
        rig.memory.verticalBit = c.verticalBit;
        const auto board = rig.Make<CMagicFloorBoard>();
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(board->PpuBanks().pattern[i], rig.consoleNameTables.data() + c.pattern[i] * 0x400)
                << int(c.mirroring) << c.verticalBit << " pattern " << i;
            EXPECT_TRUE(board->PpuBanks().patternWritable[i]);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BoardRig::NameTable(*board, i), c.nameTable[i]) << int(c.mirroring) << c.verticalBit << " " << i;
        }
        EXPECT_EQ(BoardRig::Prg(*board, 3), 3);
        EXPECT_EQ(BoardRig::PrgRam(*board), -1);
    }
}

TEST(MagicFloorBoard, TheHeaderKeepsBitZeroBesideTheFourScreenBit)
{
    for (const uint8_t flags6 : {0xA0, 0xA1, 0xA8, 0xA9}) {
        std::vector<uint8_t> header = {'N', 'E', 'S', 0x1A, 2, 0, flags6, 0xD0, 0, 0, 0, 0, 0, 0, 0, 0};
        CartInfo info;
        std::string error;
        ASSERT_TRUE(ParseCartHeader(header, 16 + 32 * 1024, info, error)) << error;
        EXPECT_EQ(info.mapper, 218);
        EXPECT_EQ(info.verticalBit, (flags6 & 1) != 0);
        EXPECT_EQ(info.mirroring == Mirroring::FourScreen, (flags6 & 8) != 0);
    }
}

}  // namespace
