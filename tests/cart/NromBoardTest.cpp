#include <gtest/gtest.h>

#include "cart/CNromBoard.h"
#include "core/CByteBuffer.h"

namespace {

// A mapper-0 board over buffers whose bytes tell where they are: PRG holds its 8 KB page
// number, CHR its 1 KB page number, name-table RAM its 1 KB page number.
struct Board {
    Board(int32_t prgSize, bool chrRam, bool vertical, bool fourScreen = false)
    {
        prg.Resize(prgSize);
        for (int32_t i = 0; i < prgSize; ++i) {
            prg.Data()[i] = static_cast<uint8_t>(i / 0x2000);
        }
        chr.Resize(0x2000);
        for (int32_t i = 0; i < 0x2000; ++i) {
            chr.Data()[i] = static_cast<uint8_t>(i / 0x400);
        }
        ram.Resize(0x2000);
        nameTables.Resize(0x800);
        nameTables.Data()[0x400] = 1;
        fourScreenRam.Resize(0x1000);
        board = std::make_unique<CNromBoard>(prg, chr, chrRam, ram, nameTables, vertical,
                                             fourScreen ? &fourScreenRam : nullptr);
    }
    CByteBuffer prg, chr, ram, nameTables, fourScreenRam;
    std::unique_ptr<CNromBoard> board;
};

TEST(NromBoard, PrgPagesRepeatASixteenKilobyteImage)
{
    struct Case {
        int32_t prgSize;
        uint8_t pages[4];
    };
    for (const Case& c : {Case{0x4000, {0, 1, 0, 1}}, Case{0x8000, {0, 1, 2, 3}}}) {
        Board b(c.prgSize, false, true);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b.board->CpuBanks().page[1 + i][0], c.pages[i]) << c.prgSize << " page " << i;
            EXPECT_FALSE(b.board->CpuBanks().writable[1 + i]);
        }
    }
}

TEST(NromBoard, RamAtSixThousandIsWritable)
{
    Board b(0x8000, false, true);
    EXPECT_EQ(b.board->CpuBanks().page[0], b.ram.Data());
    EXPECT_TRUE(b.board->CpuBanks().writable[0]);
}

TEST(NromBoard, PatternPagesInOrderAndWritableOnlyAsRam)
{
    for (bool chrRam : {false, true}) {
        Board b(0x8000, chrRam, true);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(b.board->PpuBanks().pattern[i][0], i);
        }
        EXPECT_EQ(b.board->PpuBanks().patternWritable, chrRam);
        EXPECT_EQ(b.board->PpuBanks().a12Watcher, nullptr);
    }
}

TEST(NromBoard, NameTablesFollowTheMirroring)
{
    struct Case {
        bool vertical;
        uint8_t pages[4];
    };
    for (const Case& c : {Case{true, {0, 1, 0, 1}}, Case{false, {0, 0, 1, 1}}}) {
        Board b(0x8000, false, c.vertical);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b.board->PpuBanks().nameTable[i], b.nameTables.Data() + c.pages[i] * 0x400)
                << (c.vertical ? "vertical" : "horizontal") << " table " << i;
        }
    }
}

TEST(NromBoard, FourScreensUseTheBoardsOwnRam)
{
    Board b(0x8000, false, true, true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.board->PpuBanks().nameTable[i], b.fourScreenRam.Data() + i * 0x400);
    }
}

}  // namespace
