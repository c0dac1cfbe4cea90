#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display/CScreen.h"
#include "display/MasterPalette.h"
#include "display/DisplayTestFiles.h"
#include "platform/CSurface.h"
#include "support/CFaultDisplayDevice.h"
#include "support/CTestShell.h"

namespace {

constexpr DisplayStatus FAULT = static_cast<int32_t>(0x88760091u);

bool SameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

uint8_t PixelAt(const CSurface& surface, int32_t x, int32_t y)
{
    return surface.Pixels()[y * surface.Pitch() + x];
}

bool AllPixels(const CSurface& surface, uint8_t value)
{
    for (int32_t y = 0; y < surface.Height(); ++y) {
        for (int32_t x = 0; x < surface.Width(); ++x) {
            if (PixelAt(surface, x, y) != value) {
                return false;
            }
        }
    }
    return true;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { screen.SetPlatform(&device, &shell); }

    // Switches to windowed mode before the first Init, which only changes the mode.
    void StartWindowed() { screen.ToggleFullScreen(); }
    // Mode 0: full screen from Init; mode 1: windowed by a toggle after it.
    void EnterMode(int mode)
    {
        if (mode == 0) {
            ASSERT_EQ(screen.Init(), 0);
        } else {
            screen.ToggleFullScreen();
            ASSERT_TRUE(screen.IsWindowed());
        }
    }

    // Draws a background whose pixel (x, y) is a value derived from x and y, some of them 0.
    void DrawPatternedBackground()
    {
        ASSERT_EQ(screen.LockBackground(), DISPLAY_OK);
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 512; ++x) {
                screen.PutBackgroundPixel(x, y, Pattern(x, y));
            }
        }
        screen.UnlockBackground();
    }
    static uint8_t Pattern(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 7 + y * 3) % 61); }

    CTestShell shell;
    CFaultDisplayDevice device;
    CScreen screen;
};

TEST_F(ScreenTest, FullScreenInitMakesFlipChainWithMasterPalette)
{
    ASSERT_EQ(screen.Init(), 0);
    EXPECT_TRUE(shell.Failures().empty());
    EXPECT_TRUE(device.IsFullScreen());
    EXPECT_FALSE(screen.IsWindowed());

    CSurface* primary = screen.Primary();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->Width(), 320);
    EXPECT_EQ(primary->Height(), 240);
    EXPECT_EQ(primary->BitsPerPixel(), 8);
    EXPECT_EQ(primary->Attached().get(), screen.BackBuffer());
    ASSERT_NE(screen.Background(), nullptr);
    EXPECT_EQ(screen.Background()->Width(), 512);
    EXPECT_EQ(screen.Background()->Height(), 480);
    ASSERT_NE(primary->Palette(), nullptr);
    EXPECT_EQ(primary->Palette()->Entries()[0x30].red, 255);
    EXPECT_EQ(primary->Palette().use_count(), 1) << "the primary surface holds the only reference";
}

TEST_F(ScreenTest, WindowedInitMakesClippedPrimaryAndSeparateBackBuffer)
{
    StartWindowed();
    EXPECT_EQ(device.CallCount(DisplayStep::SetCooperativeLevel), 0);
    ASSERT_EQ(screen.Init(), 0);
    EXPECT_FALSE(device.IsFullScreen());
    ASSERT_NE(screen.Primary(), nullptr);
    EXPECT_TRUE(screen.Primary()->IsClipped());
    EXPECT_EQ(screen.Primary()->Attached(), nullptr);
    ASSERT_NE(screen.BackBuffer(), nullptr);
    EXPECT_EQ(screen.BackBuffer()->Width(), 320);
    EXPECT_EQ(screen.BackBuffer()->Height(), 240);
    EXPECT_NE(screen.Primary()->Palette(), nullptr);
    EXPECT_EQ(device.CallCount(DisplayStep::SetDisplayMode), 0);
}

struct FailureCase {
    bool windowed;
    DisplayStep step;
    const char* message;
    bool initReturnsStatus;
};

const char* StepName(DisplayStep step)
{
    constexpr const char* NAMES[] = {
        "Create",        "Open",          "SetCooperativeLevel", "SetDisplayMode", "CreatePrimarySurface",
        "GetAttachedSurface", "CreateClipper", "CreateSurface", "CreatePalette", "GetPalette",
        "GetSurfaceDesc", "Lock",         "Present",
    };
    static_assert(std::size(NAMES) == CFaultDisplayDevice::STEP_COUNT);
    return NAMES[static_cast<size_t>(step)];
}

class ScreenFailureTest : public ScreenTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScreenFailureTest, ReportsReleasesAndDestroysMainWindow)
{
    const FailureCase& c = GetParam();
    if (c.windowed) {
        StartWindowed();
    }
    device.FailStep(c.step, FAULT);

    EXPECT_EQ(screen.Init(), c.initReturnsStatus ? FAULT : 0);
    EXPECT_EQ(shell.Failures(), std::vector<std::string>{c.message});
    EXPECT_TRUE(shell.Messages().empty());
    EXPECT_EQ(shell.DestroyCount(), 1);
    EXPECT_TRUE(shell.IsQuitPosted());
    EXPECT_EQ(screen.Primary(), nullptr);
    EXPECT_EQ(screen.BackBuffer(), nullptr);
    EXPECT_EQ(screen.Background(), nullptr);
    EXPECT_EQ(screen.SurfaceGeneration(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EachCreationStep, ScreenFailureTest,
    ::testing::Values(FailureCase{false, DisplayStep::Create, "DirectDrawCreate FAILED", true},
                      FailureCase{true, DisplayStep::Create, "DirectDrawCreate FAILED", true},
                      FailureCase{false, DisplayStep::Open, "QueryInterface FAILED", true},
                      FailureCase{true, DisplayStep::Open, "QueryInterface FAILED", true},
                      FailureCase{false, DisplayStep::SetCooperativeLevel, "SetCooperativeLevel FAILED", false},
                      FailureCase{true, DisplayStep::SetCooperativeLevel, "SetCooperativeLevel FAILED", false},
                      FailureCase{false, DisplayStep::SetDisplayMode, "SetDisplayMode FAILED", false},
                      FailureCase{false, DisplayStep::CreatePrimarySurface, "CreateSurface FAILED", false},
                      FailureCase{true, DisplayStep::CreatePrimarySurface, "CreateSurface FAILED", false},
                      FailureCase{false, DisplayStep::GetAttachedSurface, "GetAttachedSurface FAILED", false},
                      FailureCase{true, DisplayStep::CreateClipper, "CreateClipper FAILED", false},
                      // Full screen makes only the background off-screen; windowed the back buffer first.
                      FailureCase{false, DisplayStep::CreateSurface, "CreateSurface FAILED", false},
                      FailureCase{true, DisplayStep::CreateSurface, "CreateSurface2 FAILED", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
        return std::string(info.param.windowed ? "Windowed" : "FullScreen") + StepName(info.param.step);
    });

TEST_F(ScreenTest, FailedPaletteLeavesPrimaryWithoutPaletteSilently)
{
    device.FailStep(DisplayStep::CreatePalette, FAULT);
    EXPECT_EQ(screen.Init(), 0);
    ASSERT_NE(screen.Primary(), nullptr);
    EXPECT_EQ(screen.Primary()->Palette(), nullptr);
    EXPECT_TRUE(shell.Failures().empty());
    EXPECT_EQ(shell.DestroyCount(), 0);
}

TEST_F(ScreenTest, ToggleRestoresWindowRectAndTakesItWhenLeavingWindowed)
{
    const Rect atInit{10, 20, 650, 500};
    shell.MoveWindow(atInit);
    ASSERT_EQ(screen.Init(), 0);
    shell.MoveWindow(Rect{0, 0, 320, 240});  // full screen covers the desktop

    screen.ToggleFullScreen();
    EXPECT_TRUE(screen.IsWindowed());
    EXPECT_FALSE(device.IsFullScreen());
    ASSERT_EQ(shell.WindowRectsSet().size(), 1u);
    EXPECT_TRUE(SameRect(shell.WindowRectsSet()[0], atInit));

    const Rect moved{200, 150, 900, 700};
    shell.MoveWindow(moved);
    screen.ToggleFullScreen();
    EXPECT_FALSE(screen.IsWindowed());
    EXPECT_TRUE(device.IsFullScreen());
    EXPECT_EQ(shell.WindowRectsSet().size(), 1u) << "entering full screen places no window";

    screen.ToggleFullScreen();
    ASSERT_EQ(shell.WindowRectsSet().size(), 2u);
    EXPECT_TRUE(SameRect(shell.WindowRectsSet()[1], moved));
    EXPECT_TRUE(shell.Failures().empty());
}

TEST_F(ScreenTest, ToggleAttachesMasterPaletteToNewSurfaces)
{
    ASSERT_EQ(screen.Init(), 0);
    const auto expected = ExpandMasterPalette();
    for (int toggle = 0; toggle < 2; ++toggle) {
        screen.ToggleFullScreen();
        ASSERT_NE(screen.Primary(), nullptr);
        ASSERT_NE(screen.Primary()->Palette(), nullptr) << "after toggle " << toggle;
        const auto& entries = screen.Primary()->Palette()->Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].red, expected[i].red);
            EXPECT_EQ(entries[i].green, expected[i].green);
            EXPECT_EQ(entries[i].blue, expected[i].blue);
            EXPECT_EQ(entries[i].flags, expected[i].flags);
        }
    }
}

TEST_F(ScreenTest, SurfaceGenerationMovesOnWithEveryNewSetOfSurfaces)
{
    EXPECT_EQ(screen.SurfaceGeneration(), 0u);
    ASSERT_EQ(screen.Init(), 0);
    EXPECT_EQ(screen.SurfaceGeneration(), 1u);
    screen.ToggleFullScreen();
    EXPECT_EQ(screen.SurfaceGeneration(), 2u);
    screen.Present();
    screen.BlitBackground(0, 0);
    EXPECT_EQ(screen.SurfaceGeneration(), 2u) << "drawing and presenting make no new surfaces";
    ASSERT_EQ(screen.Init(), 0);
    EXPECT_EQ(screen.SurfaceGeneration(), 3u);
}

TEST_F(ScreenTest, LaterInitReleasesPreviousObjectsAndKeepsMode)
{
    ASSERT_EQ(screen.Init(), 0);
    screen.ToggleFullScreen();
    const std::weak_ptr<CPalette> oldPalette = screen.Primary()->Palette();
    ASSERT_EQ(screen.LockBackBuffer(), DISPLAY_OK);
    ASSERT_EQ(screen.LockBackground(), DISPLAY_OK);
    const int closedLevels = device.CooperativeLevelCount();

    ASSERT_EQ(screen.Init(), 0);
    EXPECT_TRUE(oldPalette.expired());
    EXPECT_EQ(device.CooperativeLevelCount(), closedLevels + 2) << "released, then set for the new surfaces";
    EXPECT_EQ(device.CallCount(DisplayStep::Create), 2);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_TRUE(screen.IsWindowed());
    EXPECT_FALSE(device.IsFullScreen());
    // The locks of the released surfaces are gone with them: nothing is stored into freed memory.
    EXPECT_EQ(screen.BackBufferRow(0), nullptr);
    EXPECT_EQ(screen.BackgroundRow(0), nullptr);
    screen.PutPixel(0, 0, 1);
    screen.PutBackgroundPixel(0, 0, 1);
}

TEST_F(ScreenTest, FailedLockDrawsNothing)
{
    ASSERT_EQ(screen.Init(), 0);
    ASSERT_EQ(screen.LockBackBuffer(), DISPLAY_OK);
    ASSERT_EQ(screen.LockBackground(), DISPLAY_OK);
    screen.UnlockBackBuffer();
    screen.UnlockBackground();
    screen.FillBackground();
    device.Fill(*screen.BackBuffer(), 5);

    device.FailStep(DisplayStep::Lock, FAULT);
    EXPECT_EQ(screen.LockBackBuffer(), FAULT);
    EXPECT_EQ(screen.LockBackground(), FAULT);
    screen.PutPixel(3, 4, 40);
    screen.PutPixelIf(5, 6, 40, 5);
    screen.PutBackgroundPixel(7, 8, 40);
    EXPECT_EQ(screen.BackBufferRow(0), nullptr);
    EXPECT_EQ(screen.BackgroundRow(0), nullptr);
    EXPECT_TRUE(AllPixels(*screen.BackBuffer(), 5));
    EXPECT_TRUE(AllPixels(*screen.Background(), 13));
}

TEST_F(ScreenTest, PixelStoresUseLockedMemory)
{
    ASSERT_EQ(screen.Init(), 0);
    device.Fill(*screen.BackBuffer(), 13);
    ASSERT_EQ(screen.LockBackBuffer(), DISPLAY_OK);
    screen.PutPixel(319, 239, 22);
    screen.PutPixelIf(10, 10, 30, 13);  // matches: stored
    screen.PutPixelIf(319, 239, 30, 13);  // does not match: kept
    screen.UnlockBackBuffer();
    EXPECT_EQ(PixelAt(*screen.BackBuffer(), 319, 239), 22);
    EXPECT_EQ(PixelAt(*screen.BackBuffer(), 10, 10), 30);
}

TEST_F(ScreenTest, FillBackgroundSetsEveryPixelTo13)
{
    ASSERT_EQ(screen.Init(), 0);
    DrawPatternedBackground();
    screen.FillBackground();
    EXPECT_TRUE(AllPixels(*screen.Background(), 13));
}

TEST_F(ScreenTest, BlitBackgroundCopiesScrolledWindowSkippingColourZero)
{
    ASSERT_EQ(screen.Init(), 0);
    DrawPatternedBackground();
    struct Scroll {
        int32_t x, y;
        int32_t wantX, wantY;
    };
    for (const Scroll s : {Scroll{0, 0, 0, 0}, Scroll{255, 239, 255, 239}, Scroll{256 + 17, 512 + 3, 17, 3},
                           Scroll{-1, 0, 255, 0}}) {
        screen.BlitBackground(s.x, s.y);
        const CSurface& back = *screen.BackBuffer();
        int mismatches = 0;
        for (int32_t y = 0; y < 240; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                const uint8_t source = x < 256 ? Pattern(x + s.wantX, y + s.wantY) : 0;
                const uint8_t want = source ? source : 13;
                mismatches += PixelAt(back, x, y) != want;
            }
        }
        EXPECT_EQ(mismatches, 0) << "scroll " << s.x << "," << s.y;
    }
}

TEST_F(ScreenTest, BlitBackgroundWindowBelowSurfaceCopiesNothing)
{
    ASSERT_EQ(screen.Init(), 0);
    DrawPatternedBackground();
    screen.BlitBackground(0, 241);
    EXPECT_TRUE(AllPixels(*screen.BackBuffer(), 13));
}

TEST_F(ScreenTest, PresentShowsBackBufferInBothModes)
{
    for (int mode = 0; mode < 2; ++mode) {
        ASSERT_NO_FATAL_FAILURE(EnterMode(mode));
        device.Fill(*screen.BackBuffer(), 13);
        ASSERT_EQ(screen.LockBackBuffer(), DISPLAY_OK);
        screen.PutPixel(300, 200, static_cast<uint8_t>(0x21 + mode));
        screen.UnlockBackBuffer();
        const int presents = device.PresentCount();
        screen.Present();
        EXPECT_EQ(device.PresentCount(), presents + 1);
        EXPECT_EQ(PixelAt(*screen.Primary(), 300, 200), 0x21 + mode) << "windowed: " << screen.IsWindowed();
        EXPECT_EQ(PixelAt(*screen.Primary(), 0, 0), 13);
    }
    EXPECT_EQ(device.RestoreCount(), 0);
}

TEST_F(ScreenTest, LostPrimaryIsRestoredOnceAndFrameDropped)
{
    for (int mode = 0; mode < 2; ++mode) {
        ASSERT_NO_FATAL_FAILURE(EnterMode(mode));
        const int restores = device.RestoreCount();
        screen.Primary()->SetLost(true);
        screen.Present();
        EXPECT_EQ(device.RestoreCount(), restores + 1);
        EXPECT_FALSE(screen.Primary()->IsLost());
        EXPECT_EQ(device.PresentCount(), 0);

        device.FailStep(DisplayStep::Present, DISPLAY_ERR_SURFACELOST, true);
        screen.Present();
        EXPECT_EQ(device.RestoreCount(), restores + 2);

        device.FailStep(DisplayStep::Present, FAULT, true);
        screen.Present();
        EXPECT_EQ(device.RestoreCount(), restores + 2) << "other statuses are ignored";
    }
}

TEST_F(ScreenTest, ToggleBeforeInitOnlyChangesMode)
{
    screen.ToggleFullScreen();
    EXPECT_TRUE(screen.IsWindowed());
    screen.ToggleFullScreen();
    screen.ToggleFullScreen();
    EXPECT_TRUE(screen.IsWindowed());
    EXPECT_TRUE(shell.WindowRectsSet().empty());
    EXPECT_EQ(device.CallCount(DisplayStep::SetCooperativeLevel), 0);
    EXPECT_EQ(screen.Primary(), nullptr);

    ASSERT_EQ(screen.Init(), 0);
    EXPECT_FALSE(device.IsFullScreen());
    EXPECT_TRUE(screen.Primary()->IsClipped());
}

TEST_F(ScreenTest, OperationsAfterFailureReportAreHarmless)
{
    CScopedWorkDir dir;
    device.FailStep(DisplayStep::GetAttachedSurface, FAULT);
    ASSERT_EQ(screen.Init(), 0);
    ASSERT_EQ(shell.Failures().size(), 1u);
    device.ClearFaults();

    EXPECT_NE(screen.LockBackBuffer(), DISPLAY_OK);
    EXPECT_NE(screen.LockBackground(), DISPLAY_OK);
    screen.PutPixel(1, 1, 1);
    screen.PutBackgroundPixel(1, 1, 1);
    screen.FillBackground();
    screen.BlitBackground(3, 4);
    screen.Present();
    screen.SaveScreenshot();
    screen.ToggleFullScreen();
    EXPECT_EQ(screen.Primary(), nullptr) << "no surfaces are made after the failure report";
    EXPECT_EQ(shell.Failures().size(), 1u);
    EXPECT_EQ(shell.DestroyCount(), 1);
    EXPECT_FALSE(std::filesystem::exists("screenshot.bmp"));
    screen.Destroy();
    EXPECT_FALSE(device.IsOpen());
}

TEST_F(ScreenTest, ScreenshotOfFullScreenFrameInMasterColours)
{
    CScopedWorkDir dir;
    ASSERT_EQ(screen.Init(), 0);
    DrawPatternedBackground();
    screen.BlitBackground(0, 0);
    screen.Present();
    screen.SaveScreenshot();

    const std::vector<uint8_t> file = ReadBytes("screenshot.bmp");
    ASSERT_EQ(file.size(), 230454u);
    EXPECT_EQ(Le32(file, 18), 320u);
    EXPECT_EQ(Le32(file, 22), 240u);
    int mismatches = 0;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t source = x < 256 ? Pattern(x, y) : 0;
            const RgbColour& want = MASTER_COLOURS[source ? source : 13];
            const size_t at = 54 + static_cast<size_t>(239 - y) * 960 + static_cast<size_t>(x) * 3;
            mismatches += file[at] != want.blue || file[at + 1] != want.green || file[at + 2] != want.red;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(shell.Messages().empty());
}

TEST_F(ScreenTest, ScreenshotAfterToggleBackToFullScreenKeepsColours)
{
    CScopedWorkDir dir;
    ASSERT_EQ(screen.Init(), 0);
    screen.ToggleFullScreen();
    screen.ToggleFullScreen();
    screen.BlitBackground(0, 0);
    screen.Present();
    screen.SaveScreenshot();
    EXPECT_TRUE(shell.Messages().empty());
    const std::vector<uint8_t> file = ReadBytes("screenshot.bmp");
    ASSERT_EQ(file.size(), 230454u);
    EXPECT_EQ(file[54], 0);  // colour 13 is black
}

TEST_F(ScreenTest, ScreenshotWithoutPrimaryWritesNothing)
{
    CScopedWorkDir dir;
    screen.SaveScreenshot();
    ASSERT_EQ(screen.Init(), 0);
    screen.Destroy();
    screen.SaveScreenshot();
    EXPECT_FALSE(std::filesystem::exists("screenshot.bmp"));
    EXPECT_TRUE(shell.Messages().empty());
}

}  // namespace
