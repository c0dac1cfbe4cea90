#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/BitmapWriter.h"
#include "display/DisplayTestFiles.h"
#include "platform/CPalette.h"
#include "platform/CSurface.h"
#include "support/CFaultDisplayDevice.h"
#include "support/CTestShell.h"
#include "support/NamedPipe.h"

namespace {

constexpr const char* FILE_NAME = "shot.bmp";

// Entry v is red 10v, green 10v + 1, blue 10v + 2 (for v below 25).
std::shared_ptr<CPalette> CountingPalette()
{
    std::array<PaletteEntry, 256> entries{};
    for (int v = 0; v < 25; ++v) {
        entries[v] = PaletteEntry{static_cast<uint8_t>(10 * v), static_cast<uint8_t>(10 * v + 1),
                                  static_cast<uint8_t>(10 * v + 2), 0};
    }
    return std::make_shared<CPalette>(entries);
}

class BitmapWriterTest : public ::testing::Test {
protected:
    int32_t Save(CSurface& surface, const CSurface* paletteSurface, const char* name = FILE_NAME)
    {
        return SaveSurfaceBitmap(device, shell, surface, paletteSurface, name);
    }

    CScopedWorkDir dir;
    CFaultDisplayDevice device;
    CTestShell shell;
};

TEST_F(BitmapWriterTest, EightBitSurfaceThroughPaletteBottomRowFirst)
{
    CSurface surface(3, 2, 8, 8);  // pitch wider than the row
    surface.SetPalette(CountingPalette());
    const uint8_t rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            surface.Pixels()[y * 8 + x] = rows[y][x];
        }
    }
    surface.Pixels()[3] = 24;  // beyond the width: never read

    ASSERT_EQ(Save(surface, &surface), 1);
    EXPECT_TRUE(shell.Messages().empty());
    const std::vector<uint8_t> file = ReadBytes(FILE_NAME);
    ASSERT_EQ(file.size(), 54u + 12 * 2);

    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const struct {
        size_t offset;
        bool wide;
        uint32_t value;
    } fields[] = {{2, true, 78},  {6, false, 0},   {8, false, 0},   {10, true, 54}, {14, true, 40},
                  {18, true, 3},  {22, true, 2},   {26, false, 1},  {28, false, 24}, {30, true, 0},
                  {34, true, 0},  {38, true, 10000}, {42, true, 10000}, {46, true, 0}, {50, true, 0}};
    for (const auto& f : fields) {
        EXPECT_EQ(f.wide ? Le32(file, f.offset) : Le16(file, f.offset), f.value) << "offset " << f.offset;
    }

    const std::vector<uint8_t> pixels(file.begin() + 54, file.end());
    const std::vector<uint8_t> expected = {
        42, 41, 40, 52, 51, 50, 62, 61, 60, 0, 0, 0,  // row 1
        12, 11, 10, 22, 21, 20, 32, 31, 30, 0, 0, 0,  // row 0
    };
    EXPECT_EQ(pixels, expected);
}

TEST_F(BitmapWriterTest, OddWidthRowsArePaddedToFourBytes)
{
    CSurface surface(321, 2, 24);
    for (int i = 0; i < 321 * 3 * 2; ++i) {
        surface.Pixels()[i] = static_cast<uint8_t>(1 + i % 200);
    }
    ASSERT_EQ(Save(surface, nullptr), 1);
    const std::vector<uint8_t> file = ReadBytes(FILE_NAME);
    ASSERT_EQ(file.size(), 54u + 964 * 2);
    EXPECT_EQ(Le32(file, 2), file.size());
    for (size_t row = 0; row < 2; ++row) {
        const size_t start = 54 + row * 964;
        const size_t sourceRow = 1 - row;
        EXPECT_EQ(file[start], surface.Pixels()[sourceRow * 963]);
        EXPECT_EQ(file[start + 962], surface.Pixels()[sourceRow * 963 + 962]);
        EXPECT_EQ(file[start + 963], 0) << "padding of row " << row;
    }
}

std::string Hex(uint32_t value, int digits)
{
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

struct ConversionCase {
    int32_t bits;
    uint32_t greenMask;
    std::vector<uint8_t> pixel;  // bytes in memory
    uint8_t blue, green, red;
};

class BitmapConversionTest : public BitmapWriterTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(BitmapConversionTest, PixelBecomesBlueGreenRed)
{
    const ConversionCase& c = GetParam();
    CSurface surface(1, 1, c.bits, 0, c.greenMask);
    std::copy(c.pixel.begin(), c.pixel.end(), surface.Pixels());
    ASSERT_EQ(Save(surface, nullptr), 1);
    const std::vector<uint8_t> file = ReadBytes(FILE_NAME);
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(file[54], c.blue);
    EXPECT_EQ(file[55], c.green);
    EXPECT_EQ(file[56], c.red);
    EXPECT_EQ(file[57], 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachDepth, BitmapConversionTest,
    ::testing::Values(ConversionCase{16, 0x07E0, {0xFF, 0xFF}, 248, 252, 248},  // 5-6-5 white
                      ConversionCase{16, 0x07E0, {0x00, 0xF8}, 0, 0, 248},
                      ConversionCase{16, 0x07E0, {0xE0, 0x07}, 0, 252, 0},
                      ConversionCase{16, 0x03E0, {0xFF, 0x7F}, 248, 248, 248},  // 5-5-5 white
                      ConversionCase{16, 0x03E0, {0x00, 0x80}, 0, 0, 0},  // top bit is not colour
                      ConversionCase{16, 0x03E0, {0x1F, 0x00}, 248, 0, 0},
                      ConversionCase{16, 0x0000, {0xE0, 0x03}, 0, 248, 0},  // any other mask is 5-5-5
                      ConversionCase{24, 0, {0x40, 0x80, 0xFF}, 0x40, 0x80, 0xFF},
                      ConversionCase{32, 0, {0x40, 0x80, 0xFF, 0x00}, 0x40, 0x80, 0xFF},
                      ConversionCase{32, 0, {0x40, 0x80, 0xFF, 0x77}, 0x40, 0x80, 0xFF}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) {
        const ConversionCase& c = info.param;
        std::string name = "Depth" + std::to_string(c.bits);
        if (c.bits == 16) {
            name += "Green" + Hex(c.greenMask, 4);
        }
        name += "Pixel";
        for (uint8_t byte : c.pixel) {
            name += Hex(byte, 2);
        }
        return name;
    });

TEST_F(BitmapWriterTest, ReplacesAnExistingFile)
{
    {
        std::FILE* old = std::fopen(FILE_NAME, "wb");
        ASSERT_NE(old, nullptr);
        const std::vector<uint8_t> junk(1000, 0xAA);
        std::fwrite(junk.data(), 1, junk.size(), old);
        std::fclose(old);
    }
    CSurface surface(1, 1, 24);
    ASSERT_EQ(Save(surface, nullptr), 1);
    EXPECT_EQ(ReadBytes(FILE_NAME).size(), 58u);
}

struct FailureCase {
    const char* name;
    int32_t bits;
    std::function<void(CFaultDisplayDevice&, CSurface&)> arrange;
    bool withPaletteSurface;
    const char* message;  // null: none shown
    long fileSize;
    int32_t writeResult;
};

class BitmapFailureTest : public BitmapWriterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BitmapFailureTest, ShowsMessageAndLeavesFile)
{
    const FailureCase& c = GetParam();
    CSurface surface(4, 4, c.bits);
    c.arrange(device, surface);
    const CSurface* paletteSurface = c.withPaletteSurface ? &surface : nullptr;

    EXPECT_EQ(Save(surface, paletteSurface), 1) << "the file could be created";
    if (c.message) {
        EXPECT_EQ(shell.Messages(), std::vector<std::string>{c.message});
    } else {
        EXPECT_TRUE(shell.Messages().empty());
    }
    EXPECT_EQ(static_cast<long>(ReadBytes(FILE_NAME).size()), c.fileSize);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteSurfaceBitmap(device, shell, surface, paletteSurface, file), c.writeResult);
    std::fclose(file);
}

void Nothing(CFaultDisplayDevice&, CSurface&) {}

INSTANTIATE_TEST_SUITE_P(
    EachFailure, BitmapFailureTest,
    ::testing::Values(
        FailureCase{"NoDescription", 8,
                    [](CFaultDisplayDevice& d, CSurface&) { d.FailStep(DisplayStep::GetSurfaceDesc); }, true,
                    "Couldn't get surface ddsd for bitmap save", 0, 0},
        FailureCase{"NoPaletteSurface", 8, Nothing, false, "No Front Buffer for 8-bit BMP save", 54, 0},
        FailureCase{"NoPaletteAttached", 8, Nothing, true, "Surface - Couldn't get palette for 8-bit Bitmap Save",
                    54, 0},
        FailureCase{"GetPaletteFails", 8,
                    [](CFaultDisplayDevice& d, CSurface& s) {
                        s.SetPalette(CountingPalette());
                        d.FailStep(DisplayStep::GetPalette);
                    },
                    true, "Surface - Couldn't get palette for 8-bit Bitmap Save", 54, 0},
        FailureCase{"LockRefused", 32, [](CFaultDisplayDevice& d, CSurface&) { d.FailStep(DisplayStep::Lock); },
                    false, "Couldn't lock source", 54, 0},
        FailureCase{"OtherDepth", 12, Nothing, false, nullptr, 54, 1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A missing folder, and a name taken by what is no regular file: a named pipe with no reader
// is refused at once, not waited on, and neither it nor a folder is replaced.
TEST_F(BitmapWriterTest, UncreatableFileIsReportedWithFixedName)
{
    std::filesystem::create_directory("folder.bmp");
    MakeNamedPipe("pipe.bmp");
    const CDeadline deadline(20);
    for (const char* name : {"no-such-dir/picture.bmp", "pipe.bmp", "folder.bmp"}) {
        CTestShell messages;
        CSurface surface(1, 1, 24);
        EXPECT_EQ(SaveSurfaceBitmap(device, messages, surface, nullptr, name), 0) << name;
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::string>{"Surface - Could not open output file for Bitmap: Screenshot.bmp!"})
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists("no-such-dir"));
    EXPECT_TRUE(IsNamedPipe("pipe.bmp"));
    EXPECT_TRUE(std::filesystem::is_directory("folder.bmp"));
    EXPECT_EQ(device.CallCount(DisplayStep::GetSurfaceDesc), 0);
}

}  // namespace
