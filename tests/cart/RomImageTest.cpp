#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cart/RomImage.h"
#include "core/CByteBuffer.h"
#include "platform/IMessageService.h"
#include "support/NamedPipe.h"
#include "support/ScratchDir.h"

namespace {

class CRecordingMessages : public IMessageService {
public:
    void ShowMessage(std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
};

using Bytes = std::vector<uint8_t>;

Bytes Header(uint8_t prgBanks, uint8_t chrBanks, uint8_t flags6 = 0, uint8_t flags7 = 0)
{
    return {'N', 'E', 'S', 0x1A, prgBanks, chrBanks, flags6, flags7, 0, 0, 0, 0, 0, 0, 0, 0};
}

// A header followed by count bytes whose value is their offset in the data, times step.
Bytes Image(Bytes header, size_t count, uint8_t step = 1)
{
    for (size_t i = 0; i < count; ++i) {
        header.push_back(static_cast<uint8_t>(i * step));
    }
    return header;
}

class RomImage : public testing::Test {
protected:
    std::string Write(const Bytes& bytes)
    {
        const std::string path = testing::TempDir() + "velocanth_rom_"
                                 + testing::UnitTest::GetInstance()->current_test_info()->name()
                                 + ".nes";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        }
        std::fclose(file);
        m_paths.push_back(path);
        return path;
    }
    // Both passes as a power-on runs them, the buffers sized from the header in between.
    void LoadBoth(const std::string& path, RomInfo& info, CByteBuffer& prg, CByteBuffer& chr)
    {
        ASSERT_TRUE(ReadRomHeader(path, info, messages));
        prg.Resize(info.prgSize);
        chr.Resize(info.chrSize);
        ASSERT_TRUE(LoadRomImage(path, info.prgSize, prg, info.chrSize, chr, info.trainer,
                                 info.chrRam, messages));
    }
    void TearDown() override
    {
        for (const std::string& path : m_paths) {
            std::remove(path.c_str());
        }
    }

    CRecordingMessages messages;

private:
    std::vector<std::string> m_paths;
};

TEST_F(RomImage, HeaderFieldsAreDecoded)
{
    struct Case {
        Bytes header;
        size_t dataSize;
        int32_t prgSize;
        int32_t chrSize;
        bool chrRam;
        uint8_t mapper;
        bool vertical, battery, trainer, fourScreen;
    };
    const Case cases[] = {
        {Header(1, 1, 0x01), 16384 + 8192, 16384, 8192, false, 0, true, false, false, false},
        {Header(2, 2, 0x10), 32768 + 16384, 32768, 16384, false, 1, false, false, false, false},
        {Header(0, 1, 0x00, 0x40), 8192, 0, 8192, false, 64, false, false, false, false},
        {Header(1, 0, 0x0E), 512 + 16384, 16384, 8192, true, 0, false, true, true, true},
        // Byte 7's low nibble and bytes 8-15 mean nothing.
        {{'N', 'E', 'S', 0x1A, 1, 1, 0xF0, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 16384 + 8192, 16384,
         8192, false, 0xFF, false, false, false, false},
    };
    for (const Case& c : cases) {
        RomInfo info;
        info.chrRam = !c.chrRam; // a stale value from an earlier load must not survive
        ASSERT_TRUE(ReadRomHeader(Write(Image(c.header, c.dataSize)), info, messages));
        EXPECT_EQ(info.prgSize, c.prgSize);
        EXPECT_EQ(info.chrSize, c.chrSize);
        EXPECT_EQ(info.chrRam, c.chrRam);
        EXPECT_EQ(info.mapperNumber, c.mapper);
        EXPECT_EQ(info.verticalMirroring, c.vertical);
        EXPECT_EQ(info.battery, c.battery);
        EXPECT_EQ(info.trainer, c.trainer);
        EXPECT_EQ(info.fourScreen, c.fourScreen);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RomImage, BadFilesFailTheHeaderPassAndLeaveTheRecordAlone)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"lower-case signature", Image({'n', 'e', 's', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 24576),
         "Not a valid NES ROM file\n"},
        {"no 1A", Image({'N', 'E', 'S', 0x1B, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 24576),
         "Not a valid NES ROM file\n"},
        {"empty file", {}, "Not a valid NES ROM file\n"},
        {"signature only", {'N', 'E', 'S', 0x1A}, "ROM file is truncated\n"},
        {"PRG one byte short", Image(Header(1, 1), 16384 + 8192 - 1), "ROM file is truncated\n"},
        {"CHR missing", Image(Header(2, 1), 32768), "ROM file is truncated\n"},
        {"trainer not counted", Image(Header(1, 0, 0x04), 16384), "ROM file is truncated\n"},
        {"unsupported mapper, truncated", Image(Header(1, 1, 0x10), 100), "ROM file is truncated\n"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        RomInfo info;
        info.prgSize = 123;
        info.mapperNumber = 7;
        EXPECT_FALSE(ReadRomHeader(Write(c.bytes), info, messages)) << c.name;
        EXPECT_EQ(messages.shown, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(info.prgSize, 123) << c.name;
        EXPECT_EQ(info.mapperNumber, 7) << c.name;
    }
}

// A missing file, and what is no regular file: a named pipe with no writer is refused at once,
// not waited on, and a folder is no image.
TEST_F(RomImage, AFileThatCannotBeOpenedFailsBothPasses)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    for (const std::string& path : {dir.File("missing.nes"), MakeNamedPipe(dir.File("pipe.nes")), dir.File("folder")}) {
        const CDeadline deadline(20);
        messages.shown.clear();
        RomInfo info;
        info.prgSize = 5;
        EXPECT_FALSE(ReadRomHeader(path, info, messages)) << path;
        EXPECT_EQ(info.prgSize, 5) << path;

        CByteBuffer prg;
        prg.Resize(4);
        prg.Write(0, 0x99);
        CByteBuffer chr;
        EXPECT_FALSE(LoadRomImage(path, 4, prg, 0, chr, false, false, messages)) << path;
        EXPECT_EQ(prg.Read(0), 0x99) << path;
        EXPECT_EQ(messages.shown,
                  (std::vector<std::string>{"Unable to open ROM file\n", "Unable to open ROM file\n"}))
            << path;
    }
}

TEST_F(RomImage, ImagePassCopiesPrgThenChrAndSkipsTheTrainer)
{
    Bytes bytes = Header(1, 1, 0x04);
    bytes.insert(bytes.end(), 512, 0xEE);
    bytes = Image(bytes, 16384 + 8192);
    RomInfo info;
    CByteBuffer prg, chr;
    LoadBoth(Write(bytes), info, prg, chr);
    EXPECT_EQ(prg.Read(0), 0x00);
    EXPECT_EQ(prg.Read(0x1FF), 0xFF);
    EXPECT_EQ(prg.Read(0x3FFF), 0xFF);
    EXPECT_EQ(chr.Read(0), 0x00); // 16384 mod 256
    EXPECT_EQ(chr.Read(0x1234), 0x34);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RomImage, PatternRamTakesNothingFromTheFile)
{
    // Whatever follows the PRG data is not pattern data when byte 5 is 0.
    RomInfo info;
    CByteBuffer prg, chr;
    LoadBoth(Write(Image(Header(1, 0), 16384 + 100, 3)), info, prg, chr);
    ASSERT_TRUE(info.chrRam);
    ASSERT_EQ(chr.Length(), 8192);
    EXPECT_EQ(prg.Read(1), 3);
    for (int i = 0; i < chr.Length(); ++i) {
        ASSERT_EQ(chr.Data()[i], 0) << i;
    }
}

TEST_F(RomImage, DataBeyond64KWrapsToTheStartOfTheBuffer)
{
    // Five PRG banks: bytes 65536 and up are written at indices 0 and up again.
    const std::string path = Write(Image(Header(5, 1), 5 * 16384 + 8192, 7));
    CByteBuffer prg, chr;
    prg.Resize(5 * 16384);
    chr.Resize(8192);
    ASSERT_TRUE(LoadRomImage(path, 5 * 16384, prg, 8192, chr, false, false, messages));
    EXPECT_EQ(prg.Read(0), static_cast<uint8_t>(65536 * 7));
    EXPECT_EQ(prg.Read(1), static_cast<uint8_t>(65537 * 7));
    EXPECT_EQ(prg.Read(0x4000), static_cast<uint8_t>(0x4000 * 7));
    EXPECT_EQ(prg.Data()[65536], 0);
    EXPECT_EQ(prg.Data()[5 * 16384 - 1], 0);
    EXPECT_EQ(chr.Read(1), static_cast<uint8_t>((5 * 16384 + 1) * 7));
}

TEST_F(RomImage, ImagePassReadsMissingBytesAs0xFF)
{
    // The header pass refuses such a file; should the file shrink between the passes, the
    // image pass still fills the buffer.
    const std::string path = Write(Image(Header(1, 1), 10));
    CByteBuffer prg, chr;
    prg.Resize(16384);
    chr.Resize(8192);
    ASSERT_TRUE(LoadRomImage(path, 16384, prg, 8192, chr, false, false, messages));
    EXPECT_EQ(prg.Read(9), 9);
    EXPECT_EQ(prg.Read(10), 0xFF);
    EXPECT_EQ(chr.Read(8191), 0xFF);
}

} // namespace
