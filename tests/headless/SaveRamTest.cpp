#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cart/CBatteryFile.h"
#include "input/CKeyboard.h"
#include "input/NesKey.h"
#include "machine/IMachineEvents.h"
#include "support/FrameRig.h"
#include "support/HeadlessRun.h"
#include "support/MachineRig.h"

namespace {

const std::string BATTERY = FixturePath("battery_counter");
const std::string EVERY_FRAME = FixturePath("battery_every_frame");
const std::string ON_BUTTON = FixturePath("battery_on_button");
constexpr size_t RAM_SIZE = 8192;
constexpr double NTSC_FRAMES_PER_SECOND = 60.0988;

TEST(SaveRam, EachRunStartsFromTheFileTheLastOneWrote)
{
    ScratchDir dir;
    const std::string save = dir.File("game.sav");
    int frames = 0;
    for (int run = 1; run <= 2; ++run) {
        const RunResult result = RunHeadless(dir, BATTERY + " --machine accurate --frames 5 --save-ram " + save);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string bytes = ReadAll(save);
        ASSERT_EQ(bytes.size(), RAM_SIZE);
        EXPECT_EQ(bytes[0], run);
        // The frame count goes on from where the last run left it.
        EXPECT_GT(bytes[1], frames);
        frames = bytes[1];
    }
}

TEST(SaveRam, AFileOfTheWrongSizeIsRefusedAndKept)
{
    ScratchDir dir;
    const std::string save = dir.Write("game.sav", std::string(100, 'x'));
    const RunResult result = RunHeadless(dir, BATTERY + " --machine accurate --frames 5 --save-ram " + save);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("save " + save + " not loaded: it holds 100 bytes, the cartridge's RAM 8192"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadAll(save), std::string(100, 'x'));
}

TEST(SaveRam, WithoutTheOptionNothingIsWrittenInTheHomeFolder)
{
    ScratchDir dir;
    const RunResult result = RunCommand(dir, "HOME=" + dir.Path().string() + " XDG_DATA_HOME= " +
                                                 std::string(HEADLESS_BIN) + " " + BATTERY +
                                                 " --machine accurate --frames 5");
    ASSERT_EQ(result.status, 0) << result.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "stdout.txt" || name == "stderr.txt") << name;
    }
}

// The number a fixture keeps in the first two bytes of its battery RAM (low byte first), in a
// file or in the running machine.
int FileNumber(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    return bytes.size() < 2 ? -1 : static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
}

int RamNumber(const CNesApp& app)
{
    return app.PeekMemory(0x6000) | app.PeekMemory(0x6001) << 8;
}

// Run-ahead's frames are played and taken back: they neither count towards a write of the save
// nor write it.
class SaveRamRunAhead : public testing::TestWithParam<int32_t> {
protected:
    SaveRamRunAhead() : rig(MachineKind::Accurate)
    {
        rig.app.Timeline().SetRunAhead(GetParam());
        rig.app.SetSaveRamFile(save);
    }

    ScratchDir dir;
    const std::string save = dir.File("game.sav");
    FrameRig rig;
};

// A program killed while it runs has lost at most the last few seconds: the save is written
// that long after the game's last write, before the cartridge leaves the machine.
TEST_P(SaveRamRunAhead, IsWrittenAFewSecondsAfterTheGameLastWroteIt)
{
    ASSERT_TRUE(rig.app.PowerOn(BATTERY));
    int counted = -1;
    int64_t lastWrite = 0;
    int64_t written = 0;
    rig.Run([&] {
        const int64_t frame = rig.app.Frames();
        if (rig.app.PeekMemory(0x6001) != counted) {
            counted = rig.app.PeekMemory(0x6001);
            lastWrite = frame;
        }
        if (written == 0 && std::filesystem::exists(save)) {
            written = frame;
        }
        if (frame == lastWrite + CBatteryFile::WRITE_DELAY_FRAMES + 10) {
            rig.shell.PostQuit(0);
        }
    });
    // The frame of the game's last write is the delay's first.
    EXPECT_EQ(written, lastWrite + CBatteryFile::WRITE_DELAY_FRAMES - 1);
    const std::string bytes = ReadAll(save);
    ASSERT_EQ(bytes.size(), RAM_SIZE);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 200);
}

// A game that writes its battery RAM every frame never leaves it quiet for the delay: it is
// written once ten seconds of play have passed, as the game has it, not as a frame ahead has.
TEST_P(SaveRamRunAhead, AGameThatWritesEveryFrameIsWrittenAfterTenSecondsAsItIs)
{
    ASSERT_TRUE(rig.app.PowerOn(EVERY_FRAME));
    int64_t written = 0;
    int held = -1;
    int counted = -1;
    rig.Run([&] {
        const int64_t frame = rig.app.Frames();
        if (std::filesystem::exists(save)) {
            written = frame;
            held = FileNumber(save);
            counted = RamNumber(rig.app);
        }
        if (written != 0 || frame == 700) {
            rig.shell.PostQuit(0);
        }
    });
    EXPECT_NEAR(static_cast<double>(written), 10 * NTSC_FRAMES_PER_SECOND, 1.5);
    EXPECT_EQ(held, counted);
}

// The game writes only while A is held, and A is let go after one frame: the frames run ahead
// of that frame write too, but only the real frame's write starts the delay.
TEST_P(SaveRamRunAhead, AWriteOnlyAFrameAheadMadeDoesNotStartTheDelay)
{
    ASSERT_TRUE(rig.app.PowerOn(ON_BUTTON));
    int counted = rig.app.PeekMemory(0x6000);
    int64_t lastWrite = 0;
    int64_t written = 0;
    rig.Run([&] {
        const int64_t frame = rig.app.Frames();
        rig.keys.SetKey(CKeyboard::KeyCode(NES_KEY_A), frame == 100);
        if (rig.app.PeekMemory(0x6000) != counted) {
            counted = rig.app.PeekMemory(0x6000);
            lastWrite = frame;
        }
        if (written == 0 && std::filesystem::exists(save)) {
            written = frame;
        }
        if (frame == 100 + CBatteryFile::WRITE_DELAY_FRAMES + 10) {
            rig.shell.PostQuit(0);
        }
    });
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(written, lastWrite + CBatteryFile::WRITE_DELAY_FRAMES - 1);
}

INSTANTIATE_TEST_SUITE_P(Frames, SaveRamRunAhead, testing::Values(0, 2),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return info.param == 0 ? std::string("WithoutRunAhead") : std::string("RunAhead");
                         });

struct CSaveRamEvents : IMachineEvents {
    void OnStopped(uint8_t, uint16_t) override {}
    void OnUnsupportedMapper() override {}
    void OnScreenshotSaved(const char*) override {}
    void OnSaveRamNotWritten(const std::string& error) override { errors.push_back(error); }

    std::vector<std::string> errors;
};

// The desktop's case: the RAM stays in the machine, the frontend hears why it was not written,
// and the write is tried again, at the latest when the cartridge leaves.
TEST(SaveRam, ASaveThatCannotBeWrittenIsReportedKeptAndWrittenOnceItCan)
{
    ScratchDir dir;
    const std::string folder = dir.File("saves");
    const std::string save = folder + "/game.sav";
    FrameRig rig(MachineKind::Accurate);
    CSaveRamEvents events;
    rig.app.SetEvents(&events);
    rig.app.SetSaveRamFile(save);
    ASSERT_TRUE(rig.app.PowerOn(EVERY_FRAME));
    // A regular file where the save's folder would be made stops the write (a read-only
    // folder does not stop root).
    dir.Write("saves", "not a folder");
    int counted = -1;
    rig.Run([&] {
        if (!events.errors.empty()) {
            EXPECT_FALSE(rig.app.FlushSaveRam()) << "tried again at once, and failed again";
            std::filesystem::remove(folder);
            counted = RamNumber(rig.app);
            rig.shell.PostQuit(0);
        } else if (rig.app.Frames() == 700) {
            rig.shell.PostQuit(0);
        }
    });
    ASSERT_EQ(events.errors.size(), 2u);
    EXPECT_EQ(events.errors[0].rfind("cannot write save " + save + ": ", 0), 0u) << events.errors[0];
    EXPECT_EQ(FileNumber(save), counted) << "written as the cartridge left the machine";
}

// A full disk, as far as the runner knows: no file it writes may grow beyond 1 KB, and the
// save has 8 KB.
TEST(SaveRam, ASaveThatCannotBeWrittenFailsTheRun)
{
    ScratchDir dir;
    const std::string save = dir.File("game.sav");
    const RunResult result = RunCommand(dir, "ulimit -f 1 && trap '' XFSZ && " + std::string(HEADLESS_BIN) + " " +
                                                 BATTERY + " --machine accurate --frames 5 --save-ram " + save);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot write save " + save + ": "), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(save));
}

TEST(SaveRam, TheFileNameCarriesTheCartridgesHash)
{
    EXPECT_EQ(CBatteryFile::FileName("Game (U).nes", 0x0123456789ABCDEFull), "Game (U)-0123456789abcdef.sav");
    EXPECT_NE(CBatteryFile::FileName("game.nes", 1), CBatteryFile::FileName("game.nes", 2));
}

}  // namespace
