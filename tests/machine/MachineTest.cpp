#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "machine/IMachineEvents.h"
#include "platform/KeyCodes.h"
#include "support/MachineRig.h"
#include "support/ScopedWorkingDirectory.h"
#include "VanishingFile.h"
#include "platform/CSurface.h"

namespace {


// Cycles of the opcodes that machine_timing.nes executes.
const std::map<uint8_t, int32_t> TIMING_CYCLES = {
    {0xEA, 2}, {0xA5, 3}, {0x20, 6}, {0x4C, 3}, {0xA9, 2}, {0x8D, 4}, {0x60, 6}, {0x40, 6},
};

TEST(MachineLoop, ScanlineReachedExactlyLeavesNoCyclesAndOvershootIsKept)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("machine_timing")));
    rig.RunFrames(1);
    const auto steps = rig.Steps();
    ASSERT_GT(steps.size(), 116u);
    // 56 NOPs and LDA zp make 115 cycles; 57 NOPs and JSR make 120.
    EXPECT_EQ(steps[57].cycles, 0);
    EXPECT_EQ(steps[57].scanline, 1);
    EXPECT_EQ(steps[115].cycles, 5);
    EXPECT_EQ(steps[115].scanline, 2);
}

TEST(MachineLoop, CyclesBecomeScanlinesOneAtATimeOverWholeFrames)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("machine_timing")));
    // Read before the run: leaving the loop destroys the cartridge's mapper.
    const uint16_t nmiVector = rig.app.Bus().Read16(0xFFFA);
    rig.RunFrames(3);
    EXPECT_EQ(rig.device.PresentCount(), 3);

    int nmis = 0;
    int wraps = 0;
    const MachineRig::Event* previous = nullptr;
    bool nmiSincePrevious = false;
    for (const MachineRig::Event& event : rig.events) {
        if (event.nmi) {
            ASSERT_NE(previous, nullptr);
            nmiSincePrevious = true;
            ++nmis;
            continue;
        }
        if (previous) {
            ASSERT_TRUE(TIMING_CYCLES.count(previous->opcode)) << std::hex << int(previous->opcode);
            const bool counted = event.scanline != previous->scanline;
            const bool wrapped = previous->scanline == 264 && event.scanline == 0;
            ASSERT_TRUE(!counted || wrapped || event.scanline == previous->scanline + 1)
                << "scanline " << previous->scanline << " to " << event.scanline;
            ASSERT_LE(event.scanline, 264);
            ASSERT_EQ(nmiSincePrevious, counted && event.scanline == 240);
            const int32_t expected = previous->cycles + TIMING_CYCLES.at(previous->opcode) -
                                     (counted ? 115 : 0) + (nmiSincePrevious ? 7 : 0);
            ASSERT_EQ(event.cycles, expected) << "at scanline " << event.scanline;
            if (nmiSincePrevious) {
                EXPECT_EQ(event.pc, nmiVector);
            }
            wraps += wrapped ? 1 : 0;
        }
        previous = &event;
        nmiSincePrevious = false;
    }
    EXPECT_EQ(nmis, 3);
    EXPECT_EQ(wraps, 2);
    // The run ended after the third NMI was taken, before the handler's first instruction.
    EXPECT_TRUE(rig.events.back().nmi);
}

TEST(MachineLoop, PollingLoopSeesTheVerticalBlankFlagOncePerFrameWithNmiOff)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    rig.RunFrames(4);
    EXPECT_EQ(rig.device.PresentCount(), 4);
    EXPECT_EQ(rig.app.Bus().Read(0x10), 3) << "frames 1-3 seen, the run ends at the 4th";
    int seen = 0;
    for (const MachineRig::Event& event : rig.events) {
        EXPECT_FALSE(event.nmi);
        if (event.opcode == 0xE6) {  // INC after the flag was seen
            EXPECT_EQ(event.scanline, 240);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 3);
}

TEST(MachineLoop, SpriteCopiedByDmaIsDrawnInTheFrame)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("sprite_dma")));
    rig.RunFrames(2);
    const CSurface* primary = rig.app.Screen().Primary();
    ASSERT_NE(primary, nullptr);
    auto pixel = [primary](int x, int y) { return primary->Pixels()[y * primary->Pitch() + x]; };
    for (int y = 0x40; y < 0x48; ++y) {
        for (int x = 0x50; x < 0x58; ++x) {
            ASSERT_EQ(pixel(x, y), 0x16) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(0x4F, 0x40), 0x0D);
    EXPECT_EQ(pixel(0x58, 0x47), 0x0D);
    EXPECT_EQ(pixel(0x50, 0x48), 0x0D);
}

TEST(MachineLoop, AfterTheLoopEndsNothingReachesTheDestroyedMapper)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    ASSERT_NE(rig.app.Bus().Read(0xFFFC) | rig.app.Bus().Read(0xFFFD), 0);
    rig.RunFrames(1);
    EXPECT_EQ(rig.app.Bus().Cartridge(), nullptr);
    EXPECT_EQ(rig.app.Ppu().Cartridge(), nullptr);
    EXPECT_EQ(rig.app.Bus().Read(0xFFFC), 0) << "cartridge space answers nothing";
    rig.app.Bus().Write(0x8000, 1);
}

TEST(MachineLoop, UndefinedOpcodeStopsTheMachineWhichThenWaitsForEvents)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("undefined_opcode")));
    rig.RunFrames(10);
    EXPECT_FALSE(rig.app.IsRunning());
    EXPECT_EQ(rig.app.Cpu().PC(), 0x8005);
    EXPECT_EQ(rig.app.Cpu().Opcode(), 0x02);
    EXPECT_EQ(rig.device.PresentCount(), 1);
    EXPECT_GE(rig.shell.WaitCount(), 1);
    EXPECT_TRUE(rig.shell.Messages().empty());
}

TEST(MachineLoop, EscapeQuitsAfterTheInstructionOfTheSamePass)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    size_t stepsAtPress = 0;
    rig.shell.SetEventHandler([&rig, &stepsAtPress] {
        if (rig.device.PresentCount() == 2 && stepsAtPress == 0) {
            rig.keys.SetKey(key_code::ESCAPE, true);
            stepsAtPress = rig.events.size();
        }
    });
    EXPECT_EQ(rig.app.Run(), 0);
    EXPECT_TRUE(rig.shell.IsQuitPosted());
    // The pass that saw Escape still ran its instruction; the quit was taken when events
    // were next due, at the end of that scanline.
    ASSERT_GT(rig.events.size(), stepsAtPress);
    EXPECT_EQ(rig.events.back().scanline, rig.events[stepsAtPress].scanline);
    EXPECT_FALSE(rig.keys.IsAcquired()) << "the keyboard was released";
}

TEST(MachineLoop, HeldF1WritesOneScreenshotPerPress)
{
    ScratchDir dir;
    ScopedWorkingDirectory cwd(dir.Path());
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    // Presses at frames 1 and 5, held for three frames each; the file is removed after each
    // frame so that every write shows.
    std::vector<int> writtenAt;
    int lastFrame = 0;
    rig.RunFrames(9, [&] {
        const int frame = rig.device.PresentCount();
        if (frame == lastFrame) {
            return;
        }
        lastFrame = frame;
        if (std::filesystem::remove("screenshot.bmp")) {
            writtenAt.push_back(frame);
        }
        rig.keys.SetKey(key_code::F1, (frame >= 1 && frame < 4) || (frame >= 5 && frame < 8));
    });
    EXPECT_EQ(writtenAt, (std::vector<int>{2, 6}));
}

TEST(MachinePowerOn, SecondImageRestartsFromItsResetVectorWithClearedRam)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    size_t firstStepOfSecond = 0;
    rig.RunFrames(5, [&] {
        if (rig.device.PresentCount() == 3 && firstStepOfSecond == 0) {
            ASSERT_EQ(rig.app.Bus().Read(0x10), 2);
            rig.shell.SetRomPath(FixturePath("machine_timing"));
            EXPECT_EQ(rig.app.OnFileOpen(), FixturePath("machine_timing")) << "the path powered on from";
            firstStepOfSecond = rig.events.size();
        }
    });
    ASSERT_GT(rig.events.size(), firstStepOfSecond);
    const MachineRig::Event& first = rig.events[firstStepOfSecond];
    EXPECT_EQ(first.pc, 0x8000);
    EXPECT_EQ(first.cycles, 0);
    EXPECT_EQ(first.scanline, 0);
    EXPECT_EQ(rig.app.Bus().Read(0x10), 0);
    EXPECT_EQ(rig.shell.ChooserCount(), 1);
}

TEST(MachinePowerOn, CancelledChooserChangesNothing)
{
    MachineRig rig;
    EXPECT_EQ(rig.app.OnFileOpen(), "");
    EXPECT_FALSE(rig.app.IsRunning());
    EXPECT_EQ(rig.shell.ChooserCount(), 1);
}

struct BadImage {
    const char* name;
    std::string bytes;  // empty: the file does not exist
    const char* message;
};

std::vector<BadImage> BadImages()
{
    return {
        {"missing", "", "Unable to open ROM file\n"},
        {"wrong signature", "nes\x1A" + InesImage(0).substr(4), "Not a valid NES ROM file\n"},
        {"truncated", InesImage(0, 16 + 16384 + 100), "ROM file is truncated\n"},
    };
}

TEST(MachinePowerOn, UnusableImageOnFirstOpenLeavesTheMachineIdle)
{
    for (const BadImage& bad : BadImages()) {
        ScratchDir dir;
        const std::string path = bad.bytes.empty() ? dir.File("none.nes") : dir.Write("bad.nes", bad.bytes);
        MachineRig rig;
        EXPECT_FALSE(rig.app.PowerOn(path)) << bad.name;
        EXPECT_FALSE(rig.app.IsRunning()) << bad.name;
        EXPECT_EQ(rig.shell.Messages(), std::vector<std::string>{bad.message}) << bad.name;
        EXPECT_EQ(rig.app.GetRomInfo().prgSize, 0) << bad.name;
        EXPECT_EQ(rig.app.Screen().Primary(), nullptr) << bad.name;
    }
}

TEST(MachinePowerOn, UnusableImageLeavesARunningMachineRunning)
{
    for (const BadImage& bad : BadImages()) {
        ScratchDir dir;
        const std::string path = bad.bytes.empty() ? dir.File("none.nes") : dir.Write("bad.nes", bad.bytes);
        MachineRig rig;
        ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
        bool opened = true;
        rig.RunFrames(4, [&] {
            if (rig.device.PresentCount() == 2 && opened) {
                opened = rig.app.PowerOn(path);
            }
        });
        EXPECT_FALSE(opened) << bad.name;
        EXPECT_TRUE(rig.app.IsRunning()) << bad.name;
        EXPECT_EQ(rig.app.Bus().Read(0x10), 3) << bad.name << ": the count went on";
        EXPECT_EQ(rig.app.GetRomInfo().prgSize, 32768) << bad.name;
    }
}

// The image vanishes between the header pass and the image pass, after the old cartridge's
// memory has been freed: nothing may reach that memory any more.
TEST(MachinePowerOn, AFailedImagePassLeavesNoCartridge)
{
    ScratchDir dir;
    const std::string path = dir.File("vanishing.nes");
    std::filesystem::copy_file(FixturePath("machine_timing"), path);
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    const std::vector<uint8_t> state = rig.app.SaveState();
    RemoveAfterNextOpen(path);
    EXPECT_FALSE(rig.app.PowerOn(path));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file went between the passes";
    EXPECT_EQ(rig.shell.Messages(), std::vector<std::string>{"Unable to open ROM file\n"});
    EXPECT_FALSE(rig.app.IsRunning());
    EXPECT_FALSE(rig.app.HasCartridge());
    EXPECT_EQ(rig.app.CartridgeHash(), 0u);
    EXPECT_EQ(rig.app.RomPath(), "");
    EXPECT_EQ(rig.app.Bus().Cartridge(), nullptr);
    EXPECT_EQ(rig.app.Ppu().Cartridge(), nullptr);
    // Through the bus's direct pages these would read the freed PRG memory.
    EXPECT_EQ(rig.app.Bus().Read(0x8000), 0);
    EXPECT_EQ(rig.app.Bus().Read16(0xFFFC), 0);

    std::string error;
    EXPECT_FALSE(rig.app.LoadState(state, error));
    EXPECT_EQ(error, "no game is running");
    EXPECT_FALSE(rig.app.IsRunning());
    EXPECT_FALSE(rig.app.Reset());

    // A cartridge that can be read powers on as ever.
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    EXPECT_TRUE(rig.app.HasCartridge());
    EXPECT_EQ(rig.app.Bus().Read16(0xFFFC), 0x8000);
    EXPECT_TRUE(rig.app.LoadState(state, error)) << error;
}

// The library never ends the process: it shows the message, leaves nothing to run, and tells
// the frontend, which ends with the status.
TEST(MachinePowerOn, UnsupportedMapperIsShownAndToldToTheFrontendWithNothingLeftRunning)
{
    struct CMapperEvents : IMachineEvents {
        void OnStopped(uint8_t, uint16_t) override {}
        void OnUnsupportedMapper() override { ++told; }
        void OnScreenshotSaved(const char*) override {}
        int told = 0;
    } events;
    ScratchDir dir;
    const std::string path = dir.Write("mapper1.nes", InesImage(1));
    MachineRig rig;
    rig.app.SetEvents(&events);
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));

    EXPECT_FALSE(rig.app.PowerOn(path));
    EXPECT_EQ(events.told, 1);
    EXPECT_EQ(rig.shell.Messages(), std::vector<std::string>{"Unsupported Mapper"});
    EXPECT_FALSE(rig.app.HasCartridge());
    EXPECT_FALSE(rig.app.IsRunning());
    EXPECT_TRUE(rig.app.RomPath().empty());
    EXPECT_EQ(rig.RunFrames(1), 0) << "the loop waits, with nothing to run";
    EXPECT_EQ(rig.device.PresentCount(), 0);
}

TEST(MachinePowerOn, ScreenFailureIsReportedAndTheLoopEnds)
{
    MachineRig rig;
    rig.device.FailStep(DisplayStep::Create);
    EXPECT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    EXPECT_EQ(rig.shell.Failures(), std::vector<std::string>{"DirectDrawCreate FAILED"});
    EXPECT_EQ(rig.shell.Messages(), std::vector<std::string>{"screen not initialized"});
    EXPECT_TRUE(rig.app.IsRunning());
    EXPECT_EQ(rig.app.Run(), 0);
    EXPECT_EQ(rig.shell.DestroyCount(), 1);
}

}  // namespace

namespace {

TEST(MachineLoop, FramesCountThePresentsSinceThePowerOnAndResetPowersOnAgainFromTheSameImage)
{
    MachineRig rig;
    EXPECT_FALSE(rig.app.Reset()) << "nothing was powered on";
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    EXPECT_EQ(rig.app.RomPath(), FixturePath("vblank_poll"));
    std::vector<int64_t> frames;
    size_t firstStepAfterReset = 0;
    rig.RunFrames(6, [&] {
        if (rig.device.PresentCount() == static_cast<int>(frames.size())) {
            return;
        }
        frames.push_back(rig.app.Frames());
        if (frames.size() == 3) {
            ASSERT_EQ(rig.app.Bus().Read(0x10), 2);
            ASSERT_TRUE(rig.app.Reset());
            EXPECT_EQ(rig.app.Frames(), 0);
            firstStepAfterReset = rig.events.size();
        }
    });
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 3, 1, 2, 3}));
    ASSERT_GT(rig.events.size(), firstStepAfterReset);
    EXPECT_EQ(rig.events[firstStepAfterReset].pc, 0x8000);
    EXPECT_EQ(rig.events[firstStepAfterReset].cycles, 0);
    EXPECT_EQ(rig.events[firstStepAfterReset].scanline, 0);
    EXPECT_EQ(rig.shell.ChooserCount(), 0);
}

TEST(MachineLoop, APausedMachineExecutesNothingAndWaitsForEvents)
{
    MachineRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    rig.app.SetPaused(true);
    int pausedPasses = 0;
    size_t stepsWhilePaused = 1;
    rig.shell.SetEventHandler([&] {
        if (rig.app.IsPaused() && ++pausedPasses == 50) {
            stepsWhilePaused = rig.events.size();
            rig.app.SetPaused(false);
        } else if (rig.device.PresentCount() == 2) {
            rig.shell.PostQuit(0);
        }
    });
    rig.app.Run();
    // Every paused pass waited and ran no instruction; once let go, the game ran on.
    EXPECT_EQ(rig.shell.WaitCount(), 50);
    EXPECT_EQ(stepsWhilePaused, 0u);
    ASSERT_FALSE(rig.events.empty());
    EXPECT_EQ(rig.events.front().pc, 0x8000);
    EXPECT_EQ(rig.device.PresentCount(), 2);
}

}  // namespace
