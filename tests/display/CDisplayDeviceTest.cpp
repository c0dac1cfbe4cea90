#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/CDisplayDevice.h"
#include "platform/CSurface.h"

namespace {

std::vector<uint8_t> Row(const CSurface& surface, int32_t y)
{
    const uint8_t* row = surface.Pixels() + y * surface.Pitch();
    return std::vector<uint8_t>(row, row + surface.Width());
}

TEST(DisplayDeviceTest, ScaledPresentStretchesAndClipsToPrimary)
{
    CDisplayDevice device;
    CSurface primary(6, 4, 8);
    CSurface frame(2, 2, 8);
    frame.Pixels()[0] = 1;
    frame.Pixels()[1] = 2;
    frame.Pixels()[2] = 3;
    frame.Pixels()[3] = 4;

    // Twice the size, starting one column left of the surface: the first column is clipped.
    ASSERT_EQ(device.BltScaled(primary, Rect{-1, 0, 3, 4}, frame), DISPLAY_OK);
    EXPECT_EQ(Row(primary, 0), (std::vector<uint8_t>{1, 2, 2, 0, 0, 0}));
    EXPECT_EQ(Row(primary, 1), (std::vector<uint8_t>{1, 2, 2, 0, 0, 0}));
    EXPECT_EQ(Row(primary, 2), (std::vector<uint8_t>{3, 4, 4, 0, 0, 0}));
    EXPECT_EQ(Row(primary, 3), (std::vector<uint8_t>{3, 4, 4, 0, 0, 0}));
    EXPECT_NE(device.BltScaled(primary, Rect{2, 2, 2, 4}, frame), DISPLAY_OK) << "empty destination";
}

TEST(DisplayDeviceTest, FillAndKeyedCopyRespectPitch)
{
    CDisplayDevice device;
    CSurface dst(3, 2, 8, 5);
    CSurface src(3, 2, 8, 4);
    std::fill(dst.Pixels(), dst.Pixels() + 10, 9);
    ASSERT_EQ(device.Fill(dst, 13), DISPLAY_OK);
    EXPECT_EQ(dst.Pixels()[3], 9) << "bytes past the width stay";
    const uint8_t source[8] = {0, 5, 6, 7, 8, 0, 1, 7};
    std::copy(source, source + 8, src.Pixels());

    ASSERT_EQ(device.BltKeyed(dst, Rect{1, 0, 3, 2}, src, Rect{1, 0, 3, 2}), DISPLAY_OK);
    EXPECT_EQ(Row(dst, 0), (std::vector<uint8_t>{13, 5, 6}));
    EXPECT_EQ(Row(dst, 1), (std::vector<uint8_t>{13, 13, 1}));
    EXPECT_NE(device.BltKeyed(dst, Rect{0, 0, 3, 2}, src, Rect{1, 1, 4, 2}), DISPLAY_OK) << "source outside";
    EXPECT_NE(device.BltKeyed(dst, Rect{2, 0, 3, 2}, src, Rect{0, 0, 2, 1}), DISPLAY_OK) << "destination outside";
    EXPECT_EQ(Row(dst, 0), (std::vector<uint8_t>{13, 5, 6}));
}

}  // namespace
