#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cart/CCartridge.h"
#include "cart/CartHeader.h"

namespace {

std::vector<uint8_t> Header(std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> header(16, 0);
    const uint8_t magic[] = {'N', 'E', 'S', 0x1A};
    std::copy(std::begin(magic), std::end(magic), header.begin());
    std::copy(bytes.begin(), bytes.end(), header.begin() + std::size(magic));
    return header;
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> header;
    uint16_t mapper;
    uint8_t submapper;
    int64_t prg;
    int64_t chr;
    int32_t prgRam;
    int32_t prgNvram;
    int32_t chrRam;
    Mirroring mirroring;
    bool battery;
    CartTiming timing;
};

const HeaderCase HEADERS[] = {
    {"InesWithPatternRom", Header({2, 1, 0x01, 0x00}), 0, 0, 32768, 8192, 0, 0, 0, Mirroring::Vertical, false,
     CartTiming::Ntsc},
    {"InesPatternRamDefaultsToEightKilobytes", Header({8, 0, 0x12, 0x00}), 1, 0, 131072, 0, 0, 0, 8192,
     Mirroring::Horizontal, true, CartTiming::Ntsc},
    {"InesUpperMapperNibbleFromByteSeven", Header({8, 16, 0x48, 0x40}), 0x44, 0, 131072, 131072, 0, 0, 0,
     Mirroring::FourScreen, false, CartTiming::Ntsc},
    {"OldHeaderWithTextIgnoresByteSeven", Header({8, 16, 0x40, 'D', 'i', 's', 'k', 'D', 'u', 'd', 'e', '!'}), 4, 0,
     131072, 131072, 0, 0, 0, Mirroring::Horizontal, false, CartTiming::Ntsc},
    {"Nes2MapperAndSubmapper", Header({2, 0, 0x41, 0x08, 0x41, 0x00, 0x07, 0x07}), 0x104, 4, 32768, 0, 8192, 0, 8192,
     Mirroring::Vertical, false, CartTiming::Ntsc},
    {"Nes2RamAndNvramShifts", Header({2, 1, 0x12, 0x08, 0x00, 0x00, 0x77, 0x00, 0x01}), 1, 0, 32768, 8192, 8192,
     8192, 0, Mirroring::Horizontal, true, CartTiming::Pal},
    {"Nes2SizeHighNibbles", Header({0x00, 0x00, 0x00, 0x08, 0x00, 0x11}), 0, 0, 256 * 16384, 256 * 8192, 0, 0, 0,
     Mirroring::Horizontal, false, CartTiming::Ntsc},
    // 2^15 * (1 * 2 + 1) = 96 KB.
    {"Nes2ExponentForm", Header({0x3D, 0x00, 0x00, 0x08, 0x00, 0x0F}), 0, 0, 98304, 0, 0, 0, 0,
     Mirroring::Horizontal, false, CartTiming::Ntsc},
};

class CartHeaderCases : public testing::TestWithParam<HeaderCase> {};

TEST_P(CartHeaderCases, FieldsAreDecoded)
{
    const HeaderCase& c = GetParam();
    CartInfo info;
    std::string error;
    ASSERT_TRUE(ParseCartHeader(c.header, 16 + c.prg + c.chr, info, error)) << error;
    EXPECT_EQ(info.mapper, c.mapper);
    EXPECT_EQ(info.submapper, c.submapper);
    EXPECT_EQ(info.prgRomSize, c.prg);
    EXPECT_EQ(info.chrRomSize, c.chr);
    EXPECT_EQ(info.prgRamSize, c.prgRam);
    EXPECT_EQ(info.prgNvramSize, c.prgNvram);
    EXPECT_EQ(info.chrRamSize, c.chrRam);
    EXPECT_EQ(info.mirroring, c.mirroring);
    EXPECT_EQ(info.battery, c.battery);
    EXPECT_EQ(info.timing, c.timing);
}

INSTANTIATE_TEST_SUITE_P(Headers, CartHeaderCases, testing::ValuesIn(HEADERS),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

std::vector<uint8_t> Image(std::vector<uint8_t> header, size_t bodySize)
{
    header.resize(16 + bodySize, 0);
    return header;
}

struct RefusalCase {
    const char* name;
    std::vector<uint8_t> image;
    const char* message;
};

const RefusalCase REFUSALS[] = {
    {"NotAnImage", std::vector<uint8_t>(40, 0), "not an iNES image (no NES header)"},
    {"ShorterThanItsHeader", Image(Header({2, 1}), 32768), "the image is 32784 bytes long but its header announces 40976"},
    {"TrainerCounted", Image(Header({1, 0, 0x04}), 16384), "the image is 16400 bytes long but its header announces 16912"},
    {"NoPrgRom", Image(Header({0, 1}), 8192), "the header gives no PRG ROM"},
    {"HugeExponent", Image(Header({0xFC, 0, 0, 0x08, 0, 0x0F}), 16), "the header's ROM size is too large"},
    {"OtherMapper", Image(Header({2, 1, 0x50}), 40960), "mapper 5 is not supported by the accurate machine"},
    {"MapperZeroOf48Kilobytes", Image(Header({3, 1}), 49152 + 8192),
     "mapper 0 (NROM) cannot map 48 KB of PRG ROM and 8 KB of CHR ROM"},
    {"AxromBeyondItsOversizeForm", Image(Header({64, 0, 0x70}), 1024 * 1024),
     "mapper 7 (AxROM) cannot map 1024 KB of PRG ROM and 0 KB of CHR ROM"},
};

class CartridgeRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(CartridgeRefusals, SayWhatIsWrong)
{
    std::string error;
    EXPECT_EQ(CCartridge::Load(GetParam().image, "x.nes", error), nullptr);
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Images, CartridgeRefusals, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(Cartridge, ImagesBeyondSixtyFourKilobytesKeepEveryBank)
{
    // 256 KB of UxROM: each 16 KB bank's bytes hold its number.
    std::vector<uint8_t> image = Header({16, 0, 0x20});
    for (int bank = 0; bank < 16; ++bank) {
        image.insert(image.end(), 16384, static_cast<uint8_t>(bank));
    }
    std::string error;
    const auto cartridge = CCartridge::Load(image, "big.nes", error);
    ASSERT_NE(cartridge, nullptr) << error;
    std::vector<uint8_t> nameTables(0x800);
    CBoard& board = cartridge->PlugIn(nameTables.data());
    board.WriteRegister(0x8000, 9, 0);
    EXPECT_EQ(board.CpuBanks().page[1][0], 9);
    EXPECT_EQ(board.CpuBanks().page[3][0], 15);
    EXPECT_EQ(cartridge->Description(), "UxROM");
}

// The oversize forms that homebrew uses: the whole latch selects a bank. Each ROM's bytes hold
// their bank's number (mod 256) in the board's bank size.
struct OversizeCase {
    const char* name;
    std::vector<uint8_t> header;
    int64_t prg;
    int64_t chr;
    int32_t bankSize;
    bool chrBanked;
    uint8_t latch;
    uint8_t bank;
};

const OversizeCase OVERSIZE[] = {
    {"BnromEightMegabytes", Header({0, 0, 0x20, 0x28, 0, 0x02}), 8 << 20, 0, 0x8000, false, 0xFF, 0xFF},
    {"AxromFiveHundredTwelveKilobytes", Header({32, 0, 0x70}), 512 << 10, 0, 0x8000, false, 0x0F, 15},
    {"UxromFourMegabytes", Header({0, 0, 0x20, 0x08, 0, 0x01}), 4 << 20, 0, 0x4000, false, 0xFE, 0xFE},
    {"CnromTwoMegabytesOfPatterns", Header({2, 0, 0x30, 0x08, 0, 0x10}), 32 << 10, 2 << 20, 0x2000, true, 0xFF,
     0xFF},
};

class CartridgeOversize : public testing::TestWithParam<OversizeCase> {};

TEST_P(CartridgeOversize, TheWholeLatchSelectsABank)
{
    const OversizeCase& c = GetParam();
    std::vector<uint8_t> image = c.header;
    const int64_t banked = c.chrBanked ? c.chr : c.prg;
    const size_t start = image.size() + (c.chrBanked ? static_cast<size_t>(c.prg) : 0);
    image.resize(16 + static_cast<size_t>(c.prg + c.chr), 0);
    for (int64_t i = 0; i < banked; ++i) {
        image[start + static_cast<size_t>(i)] = static_cast<uint8_t>(i / c.bankSize);
    }
    std::string error;
    const auto cartridge = CCartridge::Load(image, "big.nes", error);
    ASSERT_NE(cartridge, nullptr) << error;
    std::vector<uint8_t> nameTables(0x800);
    CBoard& board = cartridge->PlugIn(nameTables.data());
    board.WriteRegister(0x8000, c.latch, 0);
    const uint8_t seen = c.chrBanked ? board.PpuBanks().pattern[7][0] : board.CpuBanks().page[1][0];
    EXPECT_EQ(seen, c.bank);
}

INSTANTIATE_TEST_SUITE_P(Boards, CartridgeOversize, testing::ValuesIn(OVERSIZE),
                         [](const testing::TestParamInfo<OversizeCase>& info) { return std::string(info.param.name); });

TEST(Cartridge, TrainerLandsAtSevenThousandAndBoardIsDescribed)
{
    std::vector<uint8_t> image = Header({2, 1, 0x16});
    image.insert(image.end(), 512, 0xAB);
    image.resize(16 + 512 + 32768 + 8192, 0);
    std::string error;
    const auto cartridge = CCartridge::Load(image, "t.nes", error);
    ASSERT_NE(cartridge, nullptr) << error;
    EXPECT_EQ(cartridge->PrgRam()[0x1000], 0xAB);
    EXPECT_EQ(cartridge->PrgRam()[0x11FF], 0xAB);
    EXPECT_EQ(cartridge->PrgRam()[0x1200], 0);
    EXPECT_EQ(cartridge->Description(), "MMC1 (SxROM), 8 KB battery RAM");
    EXPECT_TRUE(cartridge->TimingNotice().empty());
}

}  // namespace
