#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/CPalette.h"
#include "platform/CSurface.h"
#include "qt/CQtFrameImage.h"

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

std::shared_ptr<CPalette> RampPalette(uint8_t blue)
{
    std::array<PaletteEntry, 256> entries{};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i] = PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), blue, 0};
    }
    return std::make_shared<CPalette>(entries);
}

TEST(FrameImage, ConvertsThroughThePaletteAndKeepsTheLastColoursWithoutOne)
{
    // A pitch wider than the frame, as a lock may report.
    CSurface surface(320, 240, 8, 384);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            surface.Pixels()[y * 384 + x] = static_cast<uint8_t>(x + y);
        }
    }
    surface.SetPalette(RampPalette(7));
    CQtFrameImage frame;
    EXPECT_FALSE(frame.HasFrame());
    frame.Convert(surface);
    ASSERT_TRUE(frame.HasFrame());
    EXPECT_EQ(frame.Image().pixel(0, 0), qRgb(0, 255, 7));
    EXPECT_EQ(frame.Image().pixel(300, 10), qRgb(54, 201, 7));  // (300 + 10) mod 256
    EXPECT_EQ(frame.Image().pixel(319, 239), qRgb(46, 209, 7));

    surface.SetPalette(nullptr);
    surface.Pixels()[0] = 3;
    frame.Convert(surface);
    EXPECT_EQ(frame.Image().pixel(0, 0), qRgb(3, 252, 7));

    surface.SetPalette(RampPalette(9));
    frame.Convert(surface);
    EXPECT_EQ(frame.Image().pixel(0, 0), qRgb(3, 252, 9));
}

TEST(FrameImage, TargetFillsTheWindowOrKeepsTheShapeCentredOrScalesByWholeNumbers)
{
    struct Case {
        bool keepAspect;
        bool integerScaling;
        bool pixelAspect;
        QSize area;
        QRect target;
    };
    const Case cases[] = {
        // The window stretches; full screen keeps 4:3.
        {false, false, false, QSize(640, 520), QRect(0, 0, 640, 520)},
        {false, false, false, QSize(100, 900), QRect(0, 0, 100, 900)},
        {true, false, false, QSize(1280, 1024), QRect(0, 32, 1280, 960)},
        {true, false, false, QSize(1920, 1080), QRect(240, 0, 1440, 1080)},
        {true, false, false, QSize(320, 240), QRect(0, 0, 320, 240)},
        // Integer scaling: the largest whole multiple, centred, in the window and full screen.
        {false, true, false, QSize(700, 500), QRect(30, 10, 640, 480)},
        {false, true, false, QSize(959, 720), QRect(159, 120, 640, 480)},
        {true, true, false, QSize(1920, 1080), QRect(320, 60, 1280, 960)},
        {true, true, false, QSize(3840, 2160), QRect(480, 0, 2880, 2160)},
        // Smaller than one whole multiple: the fitted 4:3 shape.
        {false, true, false, QSize(300, 200), QRect(17, 0, 266, 200)},
        // 8:7 pixels: wider by 8/7, in the window too; whole rows with integer scaling.
        {false, false, true, QSize(800, 600), QRect(0, 37, 800, 525)},
        {true, false, true, QSize(1920, 1080), QRect(137, 0, 1645, 1080)},
        {true, true, true, QSize(1920, 1080), QRect(228, 60, 1463, 960)},
        {false, true, true, QSize(2560, 1680), QRect(0, 0, 2560, 1680)},
    };
    for (const Case& c : cases) {
        CQtFrameImage frame;
        frame.SetKeepAspect(c.keepAspect);
        frame.SetIntegerScaling(c.integerScaling);
        frame.SetPixelAspect(c.pixelAspect);
        EXPECT_EQ(frame.TargetRect(c.area), c.target)
            << c.area.width() << "x" << c.area.height() << " keep " << c.keepAspect << " integer "
            << c.integerScaling << " 8:7 " << c.pixelAspect;
    }
}

}  // namespace

namespace {

TEST(FrameImage, APictureIsShownAtItsOwnSizeAndCentredByItsShape)
{
    CSurface picture(256, 240, 32);
    const uint32_t colour = 0x00123456;
    std::memcpy(picture.Pixels() + (10 * 256 + 20) * 4, &colour, 4);
    CQtFrameImage frame;
    frame.SetKeepAspect(true);
    frame.Convert(picture);
    ASSERT_EQ(frame.Image().size(), QSize(256, 240));
    EXPECT_EQ(frame.Image().pixel(20, 10), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(frame.TargetRect(QSize(640, 480)), QRect(64, 0, 512, 480));

    // The classic frame takes its 320 by 240 image back.
    CSurface classic(320, 240, 8);
    frame.Convert(classic);
    EXPECT_EQ(frame.Image().size(), QSize(320, 240));
}

}  // namespace
