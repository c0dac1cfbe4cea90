#include <gtest/gtest.h>

#include "cart/CMapper0.h"
#include "core/CByteBuffer.h"

namespace {

// Fills a buffer of n bytes with pattern(i) at index i.
void Fill(CByteBuffer& buffer, int32_t n, uint8_t (*pattern)(int32_t))
{
    buffer.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        buffer.Write(static_cast<uint16_t>(i), pattern(i));
    }
}

uint8_t LowByte(int32_t i) { return static_cast<uint8_t>(i); }
uint8_t HighByte(int32_t i) { return static_cast<uint8_t>(i >> 8); }

struct Cartridge {
    Cartridge(int32_t prgSize, int32_t saveSize, bool chrRam)
        : mapper(&prg, &chr, &save, prgSize, chrRam)
    {
        Fill(prg, prgSize, HighByte);
        if (chrRam) {
            chr.Resize(8192);
        } else {
            Fill(chr, 8192, LowByte);
        }
        save.Resize(saveSize);
    }
    CByteBuffer prg, chr, save;
    CMapper0 mapper;
};

TEST(Mapper0, PrgIsMirroredOnlyForOneBank)
{
    struct Case {
        int32_t prgSize;
        uint16_t address;
        uint8_t expected; // high byte of the PRG offset read, 0 for nothing
    };
    const Case cases[] = {
        {16384, 0x8000, 0x00}, {16384, 0xC000, 0x00}, {16384, 0xFFFC, 0x3F}, {16384, 0xBFFF, 0x3F},
        {32768, 0xFFFC, 0x7F}, {32768, 0xC100, 0x41}, {49152, 0xFFFF, 0x7F}, {49152, 0x8000, 0x00},
        {0, 0x8000, 0x00},     {0, 0xFFFF, 0x00},
    };
    for (const Case& c : cases) {
        Cartridge cart(c.prgSize, 0, false);
        EXPECT_EQ(cart.mapper.Read(c.address), c.expected) << c.prgSize << " " << std::hex << c.address;
    }
    Cartridge small(16384, 0, false);
    small.prg.Write(0x3FFD, 0xAB);
    EXPECT_EQ(small.mapper.Read(0xFFFD), 0xAB);
    EXPECT_EQ(small.mapper.Read(0xBFFD), 0xAB);
}

TEST(Mapper0, SaveRamAndPatternMemoryReads)
{
    Cartridge noBattery(16384, 0, false);
    EXPECT_EQ(noBattery.mapper.Read(0x6000), 0);
    EXPECT_EQ(noBattery.mapper.Read(0x0123), 0x23);
    EXPECT_EQ(noBattery.mapper.Read(0x1FFF), 0xFF);

    Cartridge battery(16384, 8192, false);
    battery.save.Write(0x1FFF, 0x5C);
    EXPECT_EQ(battery.mapper.Read(0x7FFF), 0x5C);
    // PPU addresses $2000-$5FFF land far beyond the save RAM.
    EXPECT_EQ(battery.mapper.Read(0x2000), 0);
    EXPECT_EQ(battery.mapper.Read(0x5FFF), 0);
}

TEST(Mapper0, RomAndSaveRamIgnoreWrites)
{
    Cartridge cart(16384, 8192, false);
    for (uint16_t address : {0x8000, 0xC123, 0x6000, 0x0000, 0x1FFF}) {
        cart.mapper.Write(address, 0xEE);
    }
    EXPECT_EQ(cart.prg.Read(0x0000), 0x00);
    EXPECT_EQ(cart.prg.Read(0x0123), 0x01);
    EXPECT_EQ(cart.save.Read(0), 0);
    EXPECT_EQ(cart.chr.Read(0x0000), 0x00);
    EXPECT_EQ(cart.chr.Read(0x1FFF), 0xFF);
}

TEST(Mapper0, PatternRamStoresWritesBelow2000Only)
{
    Cartridge cart(16384, 8192, true);
    cart.mapper.Write(0x0000, 0x11);
    cart.mapper.Write(0x1FFF, 0x22);
    cart.mapper.Write(0x2000, 0x33);
    cart.mapper.Write(0x6000, 0x44);
    cart.mapper.Write(0x8000, 0x55);
    EXPECT_EQ(cart.mapper.Read(0x0000), 0x11);
    EXPECT_EQ(cart.mapper.Read(0x1FFF), 0x22);
    EXPECT_EQ(cart.chr.Read(0x1FFF), 0x22);
    EXPECT_EQ(cart.save.Read(0), 0);
    EXPECT_EQ(cart.prg.Read(0), 0);
}

} // namespace
