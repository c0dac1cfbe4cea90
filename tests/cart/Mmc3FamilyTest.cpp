#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRig.h"
#include "cart/CCartridge.h"
#include "cart/CTqromBoard.h"
#include "cart/CTxsromBoard.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

void SetBank(CBoard& board, int reg, uint8_t bank, uint8_t select = 0)
{
    board.WriteRegister(0x8000, static_cast<uint8_t>(select | reg), 0);
    board.WriteRegister(0x8001, bank, 0);
}

// Bit 7 of the banks at $0000-$0FFF chooses each name table's page; $A000 does nothing.
TEST(TxsromBoard, NameTablesFollowTheLowPatternBanks)
{
    BoardRig rig(128 * 1024, 128 * 1024);
    const auto board = rig.Make<CTxsromBoard>();
    SetBank(*board, 0, 0x80);
    SetBank(*board, 1, 0x02);
    board->WriteRegister(0xA000, 1, 0);
    EXPECT_EQ((std::vector<int>{BoardRig::NameTable(*board, 0), BoardRig::NameTable(*board, 1),
                                BoardRig::NameTable(*board, 2), BoardRig::NameTable(*board, 3)}),
              (std::vector<int>{1, 1, 0, 0}));
    // The bank's low bits still choose the pattern page.
    EXPECT_EQ(BoardRig::Chr(*board, 0), 0);
    EXPECT_EQ(BoardRig::Chr(*board, 3), 3);
    // With CHR inversion, the four 1 KB banks choose one table each.
    const uint8_t banks[4] = {0x84, 0x05, 0x06, 0x87};
    for (int i = 0; i < 4; ++i) {
        SetBank(*board, 2 + i, banks[i], 0x80);
    }
    EXPECT_EQ((std::vector<int>{BoardRig::NameTable(*board, 0), BoardRig::NameTable(*board, 1),
                                BoardRig::NameTable(*board, 2), BoardRig::NameTable(*board, 3)}),
              (std::vector<int>{1, 0, 0, 1}));
}

// Bit 6 of a pattern bank chooses the board's 8 KB of RAM, writable, over the ROM.
TEST(TqromBoard, PatternBanksMixRomAndRamAndTheRamIsInTheState)
{
    BoardRig rig(128 * 1024, 64 * 1024);
    const auto board = rig.Make<CTqromBoard>();
    SetBank(*board, 2, 0x05);
    SetBank(*board, 3, 0x43);
    SetBank(*board, 4, 0x7B);
    EXPECT_EQ(BoardRig::Chr(*board, 4), 5);
    EXPECT_FALSE(board->PpuBanks().patternWritable[4]);
    ASSERT_TRUE(board->PpuBanks().patternWritable[5]);
    board->PpuBanks().pattern[5][7] = 0x99;
    // $7B is RAM page 3 too: the same memory.
    EXPECT_EQ(board->PpuBanks().pattern[6], board->PpuBanks().pattern[5]);

    CStateWriter writer(0);
    board->SaveState(writer);
    const std::vector<uint8_t> bytes = writer.Finish();
    board->PpuBanks().pattern[5][7] = 0;
    CStateReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes, 0, error)) << error;
    const auto loaded = board->Clone();
    loaded->LoadState(reader);
    EXPECT_EQ(loaded->PpuBanks().pattern[5][7], 0x99);
    EXPECT_NE(loaded->PpuBanks().pattern[5], board->PpuBanks().pattern[5]) << "the copy has RAM of its own";
}

// The family by mapper number, and the MMC3 with up to 2 MB of PRG ROM (eight bits of bank).
TEST(Mmc3Family, BoardsByMapperAndTheLargestPrgRom)
{
    struct Case {
        uint8_t flags6;
        uint8_t flags7;
        uint8_t prg16;
        const char* description;
    };
    const Case cases[] = {
        {0x40, 0x00, 128, "MMC3 (TxROM), 8 KB RAM"},
        {0x60, 0x70, 32, "MMC3 (TxSROM), 8 KB RAM"},
        {0x70, 0x70, 32, "MMC3 (TQROM), 8 KB RAM"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, c.prg16, 8, c.flags6, c.flags7};
        image.resize(16 + c.prg16 * 16384 + 8 * 8192, 0);
        // The last 8 KB bank's first byte says where it is.
        image[16 + c.prg16 * 16384 - 8192] = 0xA5;
        std::string error;
        const auto cartridge = CCartridge::Load(image, "m.nes", error);
        ASSERT_NE(cartridge, nullptr) << error;
        EXPECT_EQ(cartridge->Description(), c.description);
        std::vector<uint8_t> nameTables(0x800);
        CBoard& board = cartridge->PlugIn(nameTables.data());
        EXPECT_EQ(board.CpuBanks().page[4][0], 0xA5) << c.description;
    }
    // 2 MB: bank 255 is the last.
    BoardRig rig(2048 * 1024, 8192, true);
    const auto board = rig.Make<CMmc3Board>();
    SetBank(*board, 6, 0xFE);
    EXPECT_EQ(board->CpuBanks().page[1], rig.prg.data() + 254 * 0x2000);
    EXPECT_EQ(board->CpuBanks().page[4], rig.prg.data() + 255 * 0x2000);
}

}  // namespace
