#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRig.h"
#include "cart/CCartridge.h"
#include "cart/CMmc6Board.h"

namespace {

// What the CPU reads at an address of $6000-$7FFF (-1 for open bus).
int Read(const CBoard& board, uint16_t address)
{
    const uint8_t* page = board.CpuBanks().page[0];
    return page ? page[address & 0x1FFF] : -1;
}

// The CPU's write as the bus makes it: into a writable page, then to the board.
void Write(CBoard& board, uint16_t address, uint8_t value)
{
    if (board.CpuBanks().writable[0]) {
        board.CpuBanks().page[0][address & 0x1FFF] = value;
    }
    board.WriteRegister(address, value, 0);
}

TEST(Mmc6Board, EachHalfOfTheRamReadsAndWritesAsA001Enables)
{
    BoardRig rig(128 * 1024, 8192, false, 0x400);
    const auto board = rig.Make<CMmc6Board>();
    // Power-on: RAM disabled, open bus.
    EXPECT_EQ(Read(*board, 0x7000), -1);
    board->WriteRegister(0x8000, 0x20, 0);
    board->WriteRegister(0xA001, 0xF0, 0);
    Write(*board, 0x7005, 0x11);
    Write(*board, 0x7205, 0x22);
    // 1 KB mirrored over $7000-$7FFF; $6000-$6FFF holds no RAM.
    EXPECT_EQ(Read(*board, 0x7C05), 0x11);
    EXPECT_EQ(Read(*board, 0x7E05), 0x22);
    EXPECT_EQ(Read(*board, 0x6005), 0);
    EXPECT_FALSE(board->CpuBanks().writable[0]);

    struct Case {
        uint8_t protect;
        int low;
        int high;
        bool lowWritten;
        bool highWritten;
    };
    // Only the readable halves read (the other reads 0, neither: open bus), and a half is
    // written only while it is readable and write-enabled.
    const Case cases[] = {
        {0xA0, 0x11, 0x22, false, false}, {0x30, 0x11, 0, true, false},   {0xC0, 0, 0x22, false, true},
        {0x50, -1, -1, false, false},     {0xE0, 0x11, 0x22, false, true}, {0x00, -1, -1, false, false},
    };
    for (const Case& c : cases) {
        board->WriteRegister(0xA001, c.protect, 0);
        EXPECT_EQ(Read(*board, 0x7405), c.low) << std::hex << int(c.protect);
        EXPECT_EQ(Read(*board, 0x7605), c.high) << std::hex << int(c.protect);
        Write(*board, 0x7805, 0x33);
        Write(*board, 0x7A05, 0x44);
        board->WriteRegister(0xA001, 0xF0, 0);
        EXPECT_EQ(Read(*board, 0x7005), c.lowWritten ? 0x33 : 0x11) << std::hex << int(c.protect);
        EXPECT_EQ(Read(*board, 0x7205), c.highWritten ? 0x44 : 0x22) << std::hex << int(c.protect);
        Write(*board, 0x7005, 0x11);
        Write(*board, 0x7205, 0x22);
    }
    EXPECT_TRUE(board->CpuBanks().written);
}

TEST(Mmc6Board, DisablingTheRamHoldsA001AtZero)
{
    BoardRig rig(128 * 1024, 8192, false, 0x400);
    const auto board = rig.Make<CMmc6Board>();
    board->WriteRegister(0x8000, 0x20, 0);
    board->WriteRegister(0xA001, 0xF0, 0);
    Write(*board, 0x7001, 0x5A);
    board->WriteRegister(0x8000, 0x06, 0);
    EXPECT_EQ(Read(*board, 0x7001), -1);
    board->WriteRegister(0xA001, 0xF0, 0);
    EXPECT_EQ(Read(*board, 0x7001), -1);
    // Enabled again, $A001 stays 0 until written.
    board->WriteRegister(0x8000, 0x26, 0);
    EXPECT_EQ(Read(*board, 0x7001), -1);
    board->WriteRegister(0xA001, 0x20, 0);
    EXPECT_EQ(Read(*board, 0x7001), 0x5A);
    // The bank select's other bits still select.
    board->WriteRegister(0x8001, 3, 0);
    EXPECT_EQ(BoardRig::Prg(*board, 0), 3);
}

// Mapper 4 with NES 2.0 submapper 1 is the MMC6 with its 1 KB, whatever RAM the header gives;
// other submappers stay the MMC3.
TEST(Mmc6Board, CartridgeOfSubmapperOneGetsItsOwnRam)
{
    struct Case {
        uint8_t submapper;
        const char* description;
        size_t ram;
    };
    for (const Case& c : {Case{1, "MMC6 (HKROM), 1 KB battery RAM", 0x400}, Case{0, "MMC3 (TxROM), 8 KB battery RAM", 0x2000}}) {
        // NES 2.0, 32 KB PRG, 8 KB CHR, battery, 8 KB of PRG NVRAM in the header.
        std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, 2, 1, 0x42, 0x08, static_cast<uint8_t>(c.submapper << 4), 0, 0x70};
        image.resize(16 + 32768 + 8192, 0);
        std::string error;
        const auto cartridge = CCartridge::Load(image, "m.nes", error);
        ASSERT_NE(cartridge, nullptr) << error;
        EXPECT_EQ(cartridge->Description(), c.description);
        EXPECT_EQ(cartridge->PrgRam().size(), c.ram);
    }
}

}  // namespace
