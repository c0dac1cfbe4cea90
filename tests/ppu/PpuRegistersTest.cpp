#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PpuTestRig.h"

namespace {

TEST(PpuRegisters, DataReadsAreDelayedByTheReadBuffer)
{
    CPpuRig rig;
    rig.m_nameTableRam.Write(0x005, 0xAB);
    rig.m_mapper.m_chr[0x0123] = 0x77;

    rig.SetAddress(0x2005);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0xFF) << "the first read after power-on gives $FF";
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0xAB) << "the second gives the byte at the first address";

    rig.SetAddress(0x0123);
    rig.m_ppu.ReadRegister(0x2007);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0x77) << "pattern reads fill the buffer from the mapper";

    // A new power-on starts the buffer at $FF again.
    rig.m_ppu.PowerOn(rig.m_cpuRam, rig.m_nameTableRam, true, &rig.m_mapper, nullptr);
    rig.SetAddress(0x2005);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0xFF);
}

TEST(PpuRegisters, PaletteReadsBypassTheReadBuffer)
{
    CPpuRig rig;
    rig.WriteVram(0x3F0F, 0x2A);
    rig.m_nameTableRam.Write(0x005, 0xAB);
    rig.SetAddress(0x2005);
    rig.m_ppu.ReadRegister(0x2007);  // the buffer now holds $AB

    rig.SetAddress(0x3F0F);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0x2A);
    rig.WriteVram(0x3F10, 0x00);  // proves the address had moved on to $3F10
    rig.SetAddress(0x3F0F);
    rig.m_ppu.ReadRegister(0x2007);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0x00) << "entry $3F10 read right after $3F0F";

    rig.SetAddress(0x2000);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2007), 0xAB) << "palette reads left the read buffer alone";
}

// After one $2007 access at the address set by the two $2006 bytes, the next access lands at next.
struct AdvanceCase {
    uint8_t control;
    uint8_t high;
    uint8_t low;
    uint16_t next;
};

TEST(PpuRegisters, DataAccessAdvancesTheAddressWithin14Bits)
{
    const AdvanceCase cases[] = {
        {0x00, 0x20, 0x00, 0x2001}, {0x04, 0x20, 0x00, 0x2020}, {0x00, 0xFF, 0xFF, 0x0000},
        {0x04, 0xFF, 0xFF, 0x001F}, {0x04, 0x3F, 0xF0, 0x0010}, {0x00, 0x3F, 0x0F, 0x3F10},
        {0x00, 0xE1, 0x08, 0x2109},
    };
    for (const AdvanceCase& c : cases) {
        for (bool read : {false, true}) {
            SCOPED_TRACE(testing::Message() << "control " << int(c.control) << " start " << std::hex
                                            << int(c.high) << int(c.low) << (read ? " read" : " write"));
            CPpuRig rig;
            rig.m_ppu.WriteRegister(0x2000, c.control);
            rig.m_ppu.WriteRegister(0x2006, c.high);
            rig.m_ppu.WriteRegister(0x2006, c.low);
            if (read) {
                rig.m_ppu.ReadRegister(0x2007);
            } else {
                rig.m_ppu.WriteRegister(0x2007, 0x11);
            }
            rig.m_ppu.WriteRegister(0x2007, 0x5A);
            rig.m_ppu.WriteRegister(0x2000, 0x00);
            EXPECT_EQ(rig.ReadVram(c.next), 0x5A);
        }
    }
}

TEST(PpuRegisters, StatusReadResetsTheScrollToggleButNotTheAddressPair)
{
    CPpuRig rig;
    rig.m_ppu.WriteRegister(0x2005, 0x10);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2005), 1);
    rig.m_ppu.ReadRegister(0x2002);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2005), 0);
    rig.m_ppu.WriteRegister(0x2005, 0x20);
    rig.m_ppu.WriteRegister(0x2005, 0xF0);  // Y of 240 or more is ignored, the toggle still flips
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2005), 0);

    rig.m_ppu.WriteRegister(0x2006, 0x21);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2006), 1);
    rig.m_ppu.ReadRegister(0x2002);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2006), 1);
    rig.m_ppu.WriteRegister(0x2006, 0x08);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2006), 0);
    rig.m_ppu.WriteRegister(0x2007, 0x3C);
    EXPECT_EQ(rig.m_nameTableRam.Read(0x108), 0x3C) << "the pair made $2108";
}

TEST(PpuRegisters, StatusBitsAsWrittenUntilClearedByReadOrEndOfVBlank)
{
    CPpuRig rig;
    rig.m_ppu.WriteRegister(0x2002, 0xC0);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2002), 0xC0);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2002), 0x40) << "a read clears bit 7 only";

    rig.m_ppu.WriteRegister(0x2002, 0xC5);
    rig.m_ppu.EndVBlank();
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2002), 0x05) << "the end of vertical blank clears bits 7 and 6";
}

TEST(PpuRegisters, ControlMaskAndOamAddressReadBack)
{
    CPpuRig rig;
    rig.m_ppu.WriteRegister(0x2000, 0xA5);
    rig.m_ppu.WriteRegister(0x2001, 0x1E);
    rig.m_ppu.WriteRegister(0x2003, 0x42);
    rig.m_ppu.WriteRegister(0x2008, 0xFF);  // not a register: ignored
    rig.m_ppu.WriteRegister(0x4015, 0xFF);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2000), 0xA5);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2001), 0x1E);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2003), 0x42);
}

struct PaletteCase {
    uint16_t written;
    uint8_t value;
    uint16_t readAt;
    uint8_t expected;
};

TEST(PpuRegisters, PaletteIsTwoSeparateArraysOfFullBytes)
{
    const PaletteCase cases[] = {
        {0x3F10, 0x0F, 0x3F10, 0x0F}, {0x3F10, 0x0F, 0x3F00, 0x00}, {0x3F14, 0xC5, 0x3F04, 0x00},
        {0x3F0C, 0x21, 0x3F1C, 0x00}, {0x3F20, 0x21, 0x3F00, 0x21}, {0x3FFF, 0x3A, 0x3F1F, 0x3A},
        {0x3F04, 0xFF, 0x3F04, 0xFF}, {0x3F1B, 0x80, 0x3F7B, 0x80},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "write " << c.written << " read " << c.readAt);
        CPpuRig rig;
        rig.WriteVram(c.written, c.value);
        EXPECT_EQ(rig.ReadVram(c.readAt), c.expected);
    }
}

struct MirrorCase {
    bool vertical;
    uint16_t written;
    uint16_t same;
    uint16_t other;
    uint16_t index;
};

TEST(PpuRegisters, NameTablesFollowTheMirroringMap)
{
    const MirrorCase cases[] = {
        {true, 0x2000, 0x2800, 0x2400, 0x000},  {true, 0x2C05, 0x2405, 0x2805, 0x405},
        {true, 0x2BFF, 0x23FF, 0x27FF, 0x3FF},  {true, 0x2123, 0x3123, 0x3523, 0x123},
        {true, 0x26FE, 0x3EFE, 0x3AFE, 0x6FE},  {false, 0x2000, 0x2400, 0x2800, 0x000},
        {false, 0x2C05, 0x2805, 0x2405, 0x405}, {false, 0x27FF, 0x23FF, 0x2BFF, 0x3FF},
        {false, 0x2923, 0x3523, 0x2123, 0x523}, {false, 0x2EFE, 0x3EFE, 0x22FE, 0x6FE},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << std::hex << c.written);
        CPpuRig rig(c.vertical);
        rig.WriteVram(c.written, 0x9C);
        EXPECT_EQ(rig.m_nameTableRam.Read(c.index), 0x9C);
        EXPECT_EQ(rig.ReadVram(c.same), 0x9C);
        EXPECT_EQ(rig.ReadVram(c.other), 0x00);
        EXPECT_EQ(rig.m_ppu.ReadNameTable(c.same), 0x9C);
    }
}

TEST(PpuRegisters, WritesToUnusedSpaceAreDroppedButTheAddressAdvances)
{
    CPpuRig rig;
    rig.SetAddress(0x3EFF);
    rig.m_ppu.WriteRegister(0x2007, 0x55);
    rig.m_ppu.WriteRegister(0x2007, 0x66);  // lands at $3F00
    rig.SetAddress(0x3000);
    rig.m_ppu.WriteRegister(0x2007, 0x77);
    for (int i = 0; i < 0x800; ++i) {
        ASSERT_EQ(rig.m_nameTableRam.Read(static_cast<uint16_t>(i)), 0) << "index " << i;
    }
    EXPECT_EQ(rig.ReadVram(0x3F00), 0x66);
}

TEST(PpuRegisters, OamDataAccessWrapsTheOamAddress)
{
    CPpuRig rig;
    rig.m_ppu.WriteRegister(0x2003, 0xFF);
    rig.m_ppu.WriteRegister(0x2004, 0xAA);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2003), 0x00);
    rig.m_ppu.WriteRegister(0x2004, 0xBB);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2003), 0x01);

    rig.m_ppu.WriteRegister(0x2003, 0xFF);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2004), 0xAA);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2003), 0x00);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2004), 0xBB);
}

TEST(PpuRegisters, SpriteDmaCopiesFromTheRamBufferIntoOamFromEntryZero)
{
    for (int page : {0x00, 0x02, 0x07, 0x08, 0x20, 0xFF}) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        CPpuRig rig;
        for (int i = 0; i < 0x800; ++i) {
            rig.m_cpuRam.Write(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + (i >> 8)));
        }
        for (int i = 0; i < 256; ++i) {
            rig.m_ppu.WriteRegister(0x2004, 0xEE);
        }
        rig.m_ppu.WriteRegister(0x2003, 0x80);
        rig.m_ppu.WriteRegister(0x4014, static_cast<uint8_t>(page));
        EXPECT_EQ(rig.m_ppu.ReadRegister(0x2003), 0x80) << "the OAM address is left alone";

        rig.m_ppu.WriteRegister(0x2003, 0x00);
        for (int i = 0; i < 256; ++i) {
            const uint8_t expected = page < 8 ? rig.m_cpuRam.Read(static_cast<uint16_t>(page * 256 + i)) : 0;
            ASSERT_EQ(rig.m_ppu.ReadRegister(0x2004), expected) << "OAM " << i;
        }
    }
}

TEST(PpuRegisters, OnlyUnknownReadsPrintTheDiagnosticLine)
{
    CPpuRig rig;
    testing::internal::CaptureStdout();
    for (uint16_t address = 0x2000; address < 0x2007; ++address) {
        rig.m_ppu.ReadRegister(address);
    }
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    rig.m_ppu.WriteRegister(0x2003, 0x12);
    for (uint16_t address : {uint16_t{0x4014}, uint16_t{0x2008}, uint16_t{0x0000}}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(rig.m_ppu.ReadRegister(address), 0);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid ppu memory read\n");
    }
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2003), 0x12);
}

TEST(PpuRegisters, PowerOnResetsRegistersButKeepsMemoryAndAddress)
{
    CPpuRig rig;
    rig.WriteVram(0x3F01, 0x16);
    rig.WriteVram(0x3F11, 0x27);
    rig.m_ppu.WriteRegister(0x2004, 0x99);  // OAM byte 0
    rig.SetAddress(0x2345);
    rig.m_ppu.ReadRegister(0x2007);  // buffer filled, address $2346
    rig.m_ppu.WriteRegister(0x2000, 0x84);
    rig.m_ppu.WriteRegister(0x2001, 0x18);
    rig.m_ppu.WriteRegister(0x2002, 0xC3);
    rig.m_ppu.WriteRegister(0x2003, 0x10);
    rig.m_ppu.WriteRegister(0x2005, 0x01);
    rig.m_ppu.WriteRegister(0x2006, 0x01);

    rig.m_ppu.PowerOn(rig.m_cpuRam, rig.m_nameTableRam, true, &rig.m_mapper, nullptr);
    for (uint16_t address = 0x2000; address <= 0x2006; ++address) {
        if (address != 0x2004) {
            EXPECT_EQ(rig.m_ppu.ReadRegister(address), 0) << std::hex << address;
        }
    }
    rig.m_ppu.WriteRegister(0x2007, 0x4D);
    EXPECT_EQ(rig.m_nameTableRam.Read(0x346), 0x4D) << "the VRAM address survived";
    EXPECT_EQ(rig.ReadVram(0x3F01), 0x16);
    EXPECT_EQ(rig.ReadVram(0x3F11), 0x27);
    EXPECT_EQ(rig.m_ppu.ReadRegister(0x2004), 0x99);
}

}  // namespace
