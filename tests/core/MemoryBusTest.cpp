#include <gtest/gtest.h>

#include <string>

#include "CpuRig.h"
#include "cart/CMapper0.h"

namespace {

TEST(MemoryBus, RamRepeatsFourTimesBelow2000)
{
    CpuRig rig;
    for (uint16_t mirror : {0x0000, 0x0800, 0x1000, 0x1800}) {
        rig.bus.Write(static_cast<uint16_t>(mirror + 0x123), static_cast<uint8_t>(mirror >> 8));
        for (uint16_t other : {0x0000, 0x0800, 0x1000, 0x1800}) {
            EXPECT_EQ(rig.bus.Read(static_cast<uint16_t>(other + 0x123)), mirror >> 8);
        }
    }
    EXPECT_EQ(rig.ram.Read(0x123), 0x18);
    EXPECT_TRUE(rig.mapper.log.empty());
}

TEST(MemoryBus, PpuRegistersRepeatEveryEightBytes)
{
    struct Case {
        uint16_t address;
        uint16_t seen;
    };
    const Case cases[] = {
        {0x2000, 0x2000}, {0x2002, 0x2002}, {0x2008, 0x2000}, {0x3FFF, 0x2007}, {0x4014, 0x4014},
    };
    for (const Case& c : cases) {
        CpuRig rig;
        rig.ppu.readValue = 0x9C;
        EXPECT_EQ(rig.bus.Read(c.address), 0x9C);
        rig.bus.Write(c.address, 0x31);
        EXPECT_EQ(rig.ppu.log, (std::vector<Access>{ReadOf(c.seen, 0x9C), WriteOf(c.seen, 0x31)}))
            << std::hex << c.address;
    }
}

TEST(MemoryBus, JoypadsGetTheFullAddressAndOnlyTheirOwn)
{
    CpuRig rig;
    rig.pad1.readValue = 0x41;
    rig.pad2.readValue = 0x40;
    EXPECT_EQ(rig.bus.Read(0x4016), 0x41);
    EXPECT_EQ(rig.bus.Read(0x4017), 0x40);
    rig.bus.Write(0x4016, 1);
    rig.bus.Write(0x4017, 0);
    EXPECT_EQ(rig.pad1.log, (std::vector<Access>{ReadOf(0x4016, 0x41), WriteOf(0x4016, 1)}));
    EXPECT_EQ(rig.pad2.log, (std::vector<Access>{ReadOf(0x4017, 0x40), WriteOf(0x4017, 0)}));
    EXPECT_TRUE(rig.ppu.log.empty());
}

TEST(MemoryBus, SoundRegistersReadZeroAndIgnoreWritesQuietly)
{
    CpuRig rig;
    rig.ppu.readValue = rig.pad1.readValue = rig.pad2.readValue = 0xFF;
    testing::internal::CaptureStdout();
    for (int address = 0x4000; address <= 0x4015; ++address) {
        if (address == 0x4014) {
            continue;
        }
        rig.bus.Write(static_cast<uint16_t>(address), 0x77);
        EXPECT_EQ(rig.bus.Read(static_cast<uint16_t>(address)), 0) << std::hex << address;
    }
    EXPECT_EQ(rig.bus.Read(0x4018), 0);
    EXPECT_EQ(rig.bus.Read(0x5FFF), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(rig.ppu.log.empty());
    EXPECT_TRUE(rig.pad1.log.empty());
    EXPECT_TRUE(rig.pad2.log.empty());
    EXPECT_TRUE(rig.mapper.log.empty());
}

TEST(MemoryBus, WritesTo4018Through5FFFPrintTheDiagnosticEachTime)
{
    CpuRig rig;
    testing::internal::CaptureStdout();
    rig.bus.Write(0x4018, 1);
    rig.bus.Write(0x5FFF, 2);
    rig.bus.Write(0x5FFF, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error with memory write\nerror with memory write\nerror with memory write\n");
    EXPECT_TRUE(rig.mapper.log.empty());
    EXPECT_TRUE(rig.ppu.log.empty());
}

TEST(MemoryBus, CartridgeSpaceReachesTheMapperWithItsOwnAddress)
{
    CpuRig rig;
    rig.mapper.memory[0x6000] = 0x12;
    rig.mapper.memory[0x8000] = 0x34;
    EXPECT_EQ(rig.bus.Read(0x6000), 0x12);
    EXPECT_EQ(rig.bus.Read(0x8000), 0x34);
    rig.bus.Write(0x6000, 0x56);
    rig.bus.Write(0xFFFF, 0x78);
    EXPECT_EQ(rig.mapper.log, (std::vector<Access>{ReadOf(0x6000, 0x12), ReadOf(0x8000, 0x34),
                                                    WriteOf(0x6000, 0x56), WriteOf(0xFFFF, 0x78)}));
}

TEST(MemoryBus, Read16ReadsLowThenHighAndWrapsAtTheTop)
{
    CpuRig rig;
    rig.Poke(0xFFFC, {0x34, 0x12, 0x00, 0xAB});
    rig.Poke(0x0000, {0xCD});
    EXPECT_EQ(rig.bus.Read16(0xFFFC), 0x1234);
    EXPECT_EQ(rig.bus.Read16(0xFFFF), 0xCDAB);
    EXPECT_EQ(rig.mapper.log, (std::vector<Access>{ReadOf(0xFFFC, 0x34), ReadOf(0xFFFD, 0x12),
                                                    ReadOf(0xFFFF, 0xAB)}));
}

} // namespace

namespace {

// The bus reads RAM and plain cartridge pages directly; every address must still read as
// the RAM buffer and the mapper answer it, partial pages and short buffers included.
TEST(MemoryBus, DirectPagesReadExactlyWhatTheBuffersAndMapperAnswer)
{
    struct Case {
        int32_t prgSize;
        int32_t prgLength; // the buffer may be shorter than the size the header gave
        int32_t saveLength;
        int32_t ramLength;
    };
    const Case cases[] = {
        {16384, 16384, 0, 2048},  {32768, 32768, 8192, 2048}, {49152, 49152, 0, 2048},
        {0, 0, 0, 2048},          {32768, 300, 100, 2048},     {16384, 16384, 8192, 1000},
    };
    for (const Case& c : cases) {
        CByteBuffer prg, chr, save, ram;
        prg.Resize(c.prgLength);
        save.Resize(c.saveLength);
        ram.Resize(c.ramLength);
        for (int32_t i = 0; i < c.prgLength; ++i) {
            prg.Write(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + (i >> 8)));
        }
        for (int32_t i = 0; i < c.saveLength; ++i) {
            save.Write(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 3 + 1));
        }
        for (int32_t i = 0; i < c.ramLength; ++i) {
            ram.Write(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 5 + 2));
        }
        CMapper0 mapper(&prg, &chr, &save, c.prgSize, false);
        CRecordingPort ports;
        CMemoryBus bus;
        bus.Connect(&ram, &mapper, &ports, &ports, &ports);

        for (int address = 0; address < 0x10000; ++address) {
            if (address >= 0x2000 && address < 0x6000) {
                continue;
            }
            const uint16_t a = static_cast<uint16_t>(address);
            const uint8_t expected = a < 0x2000 ? ram.Read(a & 0x07FF) : mapper.Read(a);
            ASSERT_EQ(bus.Read(a), expected) << c.prgLength << " " << std::hex << address;
            const uint16_t next = static_cast<uint16_t>(a + 1);
            if (next < 0x2000 || next >= 0x6000) {
                const uint8_t high = next < 0x2000 ? ram.Read(next & 0x07FF) : mapper.Read(next);
                ASSERT_EQ(bus.Read16(a), expected | (high << 8)) << std::hex << address;
            }
        }
        EXPECT_TRUE(ports.log.empty());
    }
}

} // namespace
