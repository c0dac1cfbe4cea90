#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "accurate/CAccurateMachine.h"
#include "machine/IMachineEvents.h"
#include "platform/CSurface.h"
#include "platform/KeyCodes.h"
#include "support/HeadlessRun.h"
#include "support/MachineRig.h"
#include "support/ScopedWorkingDirectory.h"

namespace {

// A rig whose next power-on builds the accurate machine.
struct AccurateRig : MachineRig {
    AccurateRig() { app.SetMachine(MachineKind::Accurate); }

    // The presented picture's bytes.
    std::vector<uint8_t> Picture()
    {
        const CSurface* picture = app.Screen().Picture();
        if (!picture) {
            return {};
        }
        const uint8_t* pixels = picture->Pixels();
        return {pixels, pixels + static_cast<size_t>(picture->Pitch()) * static_cast<size_t>(picture->Height())};
    }

    std::vector<uint8_t> CpuRam() const
    {
        std::vector<uint8_t> ram;
        for (uint16_t address = 0; address < 0x0800; ++address) {
            ram.push_back(app.PeekMemory(address));
        }
        return ram;
    }

    // Runs until frames presents, calling onFrame once after each present.
    void RunPresents(int frames, const std::function<void(int)>& onFrame)
    {
        int last = 0;
        RunFrames(frames, [&] {
            if (device.PresentCount() != last) {
                last = device.PresentCount();
                onFrame(last);
            }
        });
    }
};

class CStopRecorder : public IMachineEvents {
public:
    void OnStopped(uint8_t opcode, uint16_t pc) override { stops.push_back({opcode, pc}); }
    void OnUnsupportedMapper() override {}
    void OnScreenshotSaved(const char*) override {}

    std::vector<std::pair<uint8_t, uint16_t>> stops;
};

TEST(AccurateMachine, TheChosenMachineIsBuiltAtTheNextPowerOnOnly)
{
    MachineRig rig;
    EXPECT_EQ(rig.app.Machine(), MachineKind::Classic) << "the default";
    rig.app.SetMachine(MachineKind::Accurate);
    EXPECT_EQ(rig.app.Machine(), MachineKind::Accurate) << "none runs: the next power-on's";
    EXPECT_FALSE(rig.app.HasCartridge());

    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    EXPECT_EQ(rig.app.Machine(), MachineKind::Accurate);
    EXPECT_TRUE(rig.app.Screen().IsPictureMode());

    rig.app.SetMachine(MachineKind::Classic);
    EXPECT_EQ(rig.app.Machine(), MachineKind::Accurate) << "the running machine stays";
    ASSERT_TRUE(rig.app.Reset());
    EXPECT_EQ(rig.app.Machine(), MachineKind::Accurate) << "its Reset button is no power-on";

    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    EXPECT_EQ(rig.app.Machine(), MachineKind::Classic);
    EXPECT_FALSE(rig.app.Screen().IsPictureMode());
    EXPECT_NE(rig.app.Screen().Primary(), nullptr);

    rig.app.SetMachine(MachineKind::Accurate);
    EXPECT_EQ(rig.app.Machine(), MachineKind::Classic);
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    EXPECT_EQ(rig.app.Machine(), MachineKind::Accurate);
}

TEST(AccurateMachine, ResetRestartsAtTheResetVectorAndKeepsRam)
{
    AccurateRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("reset_count")));
    std::vector<int> counts;
    rig.RunPresents(12, [&](int frame) {
        if (frame % 4 == 0) {
            EXPECT_EQ(rig.app.PeekMemory(0x0301), 'R') << "frame " << frame;
            counts.push_back(rig.app.PeekMemory(0x0300));
            ASSERT_TRUE(rig.app.Reset());
            EXPECT_TRUE(rig.app.IsRunning());
        }
    });
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
}

TEST(AccurateMachine, AnUndefinedOpcodeStopsItWhereItWas)
{
    AccurateRig rig;
    CStopRecorder recorder;
    rig.app.SetEvents(&recorder);
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("undefined_opcode")));
    // Read while the loop runs: leaving it destroys the machine.
    int stoppedAt = -1;
    uint8_t opcode = 0;
    uint16_t pc = 0;
    rig.RunFrames(10, [&] {
        if (!rig.app.IsRunning() && stoppedAt < 0) {
            stoppedAt = rig.device.PresentCount();
            opcode = rig.app.CpuOpcode();
            pc = rig.app.CpuPc();
        }
    });
    EXPECT_EQ(opcode, 0x02);
    EXPECT_EQ(pc, 0x8005);
    EXPECT_GE(stoppedAt, 1) << "it stops at a vertical blank";
    EXPECT_LT(stoppedAt, 10);
    EXPECT_EQ(rig.device.PresentCount(), stoppedAt) << "nothing is presented after the stop";
    EXPECT_GE(rig.shell.WaitCount(), 1) << "the stopped machine waits for events";
    EXPECT_EQ(recorder.stops, (std::vector<std::pair<uint8_t, uint16_t>>{{0x02, 0x8005}}));
}

TEST(AccurateMachine, ALoadedStateGoesOnAsTheMachineDidFromIt)
{
    AccurateRig rig;
    ASSERT_TRUE(rig.app.PowerOn(DEMO_ROM));
    std::vector<uint8_t> state;
    std::vector<uint8_t> pictureAfter;
    std::vector<uint8_t> ramAfter;
    std::string error;
    rig.RunPresents(60, [&](int frame) {
        if (frame == 20) {
            state = rig.app.SaveState();
        } else if (frame == 40) {
            pictureAfter = rig.Picture();
            ramAfter = rig.CpuRam();
            ASSERT_TRUE(rig.app.LoadState(state, error)) << error;
            EXPECT_EQ(rig.app.Frames(), 20);
        } else if (frame == 60) {
            EXPECT_EQ(rig.app.Frames(), 40);
            EXPECT_TRUE(rig.Picture() == pictureAfter) << "the picture 20 frames on";
            EXPECT_EQ(rig.CpuRam(), ramAfter) << "RAM 20 frames on";
        }
    });
    ASSERT_FALSE(pictureAfter.empty());
    EXPECT_NE(ramAfter, std::vector<uint8_t>(0x0800, 0));
}

TEST(AccurateMachine, AStateOfTheOtherMachineIsRefusedAndChangesNothing)
{
    MachineRig classic;
    ASSERT_TRUE(classic.app.PowerOn(FixturePath("vblank_poll")));
    const std::vector<uint8_t> classicState = classic.app.SaveState();
    AccurateRig accurate;
    ASSERT_TRUE(accurate.app.PowerOn(FixturePath("vblank_poll")));
    const std::vector<uint8_t> accurateState = accurate.app.SaveState();

    std::string error;
    EXPECT_FALSE(accurate.app.LoadState(classicState, error));
    EXPECT_EQ(error, "made by the classic machine");
    EXPECT_EQ(accurate.app.SaveState(), accurateState);
    EXPECT_FALSE(classic.app.LoadState(accurateState, error));
    EXPECT_EQ(error, "made by the accurate machine");
    EXPECT_EQ(classic.app.SaveState(), classicState);
}

TEST(AccurateMachine, F1WritesThePictureAs256By240)
{
    ScratchDir dir;
    ScopedWorkingDirectory cwd(dir.Path());
    AccurateRig rig;
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("reset_count")));
    rig.RunPresents(4, [&](int frame) { rig.keys.SetKey(key_code::F1, frame == 2); });
    const std::string bitmap = ReadAll("screenshot.bmp");
    ASSERT_EQ(bitmap.size(), 54u + 256u * 240u * 3u);
    int32_t width = 0;
    int32_t height = 0;
    std::memcpy(&width, bitmap.data() + 18, 4);
    std::memcpy(&height, bitmap.data() + 22, 4);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(std::abs(height), 240);
}

}  // namespace

namespace {

TEST(AccurateMachine, AnImageReadIntoMemoryKeepsItsBatterySaveUnderItsOwnName)
{
    ScratchDir dir;
    const std::string rom = FixturePath("battery_counter");
    std::ifstream file(rom, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The unzipped image, then the same image out of an archive: one save counts both power-ons.
    for (const bool fromArchive : {false, true}) {
        MachineRig rig;
        rig.app.SetMachine(MachineKind::Accurate);
        rig.app.SetSaveFolder(dir.Path().string());
        ASSERT_TRUE(fromArchive ? rig.app.PowerOnImage(image, dir.File("games.zip"), "roms/battery_counter.nes")
                                : rig.app.PowerOn(rom));
        rig.RunFrames(3);
    }
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        saves.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].rfind("battery_counter-", 0), 0u) << saves[0];
    std::ifstream save(dir.File(saves[0]), std::ios::binary);
    EXPECT_EQ(save.get(), 2) << "both power-ons counted in the one save";
}

TEST(AccurateMachine, TheBatteryRamIsWrittenWhenTheNextPowerOnTakesItsPlace)
{
    // Well before the file's delayed write, the next cartridge comes in on either machine.
    for (const MachineKind next : {MachineKind::Accurate, MachineKind::Classic}) {
        ScratchDir dir;
        const std::string save = dir.File("battery_counter.sav");
        MachineRig rig;
        rig.app.SetMachine(MachineKind::Accurate);
        rig.app.SetSaveRamFile(save);
        ASSERT_TRUE(rig.app.PowerOn(FixturePath("battery_counter")));
        std::string written;
        bool changed = false;
        rig.RunFrames(9, [&] {
            if (rig.device.PresentCount() != 6 || changed) {
                return;
            }
            changed = true;
            rig.app.SetSaveRamFile("");
            rig.app.SetMachine(next);
            ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
            written = ReadAll(save);
        });
        const char* name = MachineName(next).data();
        ASSERT_EQ(written.size(), 8192u) << name;
        EXPECT_EQ(written[0], 1) << name << ": the power-on's count";
        EXPECT_GE(written[1], 1) << name << ": the frames counted";
        EXPECT_EQ(ReadAll(save), written) << name << ": nothing is written after the change";
    }
}

}  // namespace

namespace {

class BothMachines : public testing::TestWithParam<MachineKind> {};

// The answer matches what Reset does: the classic machine powers on again (its frame count and
// RAM start afresh), the accurate one restarts over the memory it left (reset_count counts the
// presses at $0300).
TEST_P(BothMachines, ResetSaysWhetherItPowersOn)
{
    MachineRig rig;
    rig.app.SetMachine(GetParam());
    EXPECT_FALSE(rig.app.ResetPowersOn()) << "no cartridge";
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("reset_count")));
    const bool powersOn = rig.app.ResetPowersOn();
    EXPECT_EQ(powersOn, GetParam() == MachineKind::Classic);
    int64_t framesAfterReset = -1;
    int presses = -1;
    rig.RunFrames(6, [&] {
        if (rig.device.PresentCount() == 3 && framesAfterReset < 0) {
            EXPECT_EQ(rig.app.PeekMemory(0x0301), 'R') << "marked at power-on";
            ASSERT_TRUE(rig.app.Reset());
            framesAfterReset = rig.app.Frames();
        } else if (rig.device.PresentCount() == 6) {
            presses = rig.app.PeekMemory(0x0300);
        }
    });
    EXPECT_EQ(framesAfterReset == 0, powersOn);
    EXPECT_EQ(presses, powersOn ? 0 : 1) << "presses counted";
}

// RunFrame presents one frame per call without taking events, reports a stop once, and then
// runs nothing.
TEST_P(BothMachines, RunFrameRunsUntilAFrameIsPresentedOrTheMachineStops)
{
    MachineRig rig;
    CStopRecorder recorder;
    rig.app.SetEvents(&recorder);
    rig.app.SetMachine(GetParam());
    EXPECT_EQ(rig.app.RunFrame(), CNesApp::FrameResult::Idle) << "no cartridge";
    ASSERT_TRUE(rig.app.PowerOn(FixturePath("vblank_poll")));
    for (int64_t frame = 1; frame <= 3; ++frame) {
        ASSERT_EQ(rig.app.RunFrame(), CNesApp::FrameResult::Presented);
        EXPECT_EQ(rig.app.Frames(), frame);
        EXPECT_EQ(rig.device.PresentCount(), frame);
    }
    rig.app.SetPaused(true);
    EXPECT_EQ(rig.app.RunFrame(), CNesApp::FrameResult::Idle);
    EXPECT_EQ(rig.app.Frames(), 3);
    EXPECT_EQ(rig.shell.TakeEventsCount(), 0);
    rig.app.SetPaused(false);

    ASSERT_TRUE(rig.app.PowerOn(FixturePath("undefined_opcode")));
    CNesApp::FrameResult result = CNesApp::FrameResult::Presented;
    for (int call = 0; call < 5 && result == CNesApp::FrameResult::Presented; ++call) {
        result = rig.app.RunFrame();
    }
    EXPECT_EQ(result, CNesApp::FrameResult::Stopped);
    EXPECT_EQ(rig.app.RunFrame(), CNesApp::FrameResult::Idle);
    EXPECT_EQ(recorder.stops, (std::vector<std::pair<uint8_t, uint16_t>>{{0x02, 0x8005}}));
}

INSTANTIATE_TEST_SUITE_P(BothMachines, BothMachines, testing::Values(MachineKind::Classic, MachineKind::Accurate),
                         [](const testing::TestParamInfo<MachineKind>& info) {
                             return std::string(info.param == MachineKind::Classic ? "Classic" : "Accurate");
                         });

}  // namespace
