#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "display/MasterPalette.h"
#include "support/HeadlessRun.h"
#include "support/MachineRig.h"

namespace {

constexpr int WIDTH = 256;
constexpr int HEIGHT = 240;
constexpr size_t FRAME_BYTES = WIDTH * HEIGHT * 4;
constexpr size_t CLASSIC_FRAME_BYTES = 76800;
constexpr int CLASSIC_PITCH = 320;

const std::string ACCURATE = " --machine accurate";

// The accurate machine's frames in a dump: 4 bytes a pixel, blue, green, red and 0.
class AccurateFrames {
public:
    explicit AccurateFrames(std::string bytes) : m_bytes(std::move(bytes)) {}

    size_t Count() const { return m_bytes.size() / FRAME_BYTES; }
    uint32_t Pixel(size_t frame, int x, int y) const
    {
        uint32_t pixel = 0;
        std::memcpy(&pixel, m_bytes.data() + frame * FRAME_BYTES + (static_cast<size_t>(y) * WIDTH + x) * 4, 4);
        return pixel;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A colour number's pixel, without emphasis.
uint32_t Colour(uint8_t number)
{
    static const std::array<uint32_t, 512> colours = EmphasisColours();
    return colours[number];
}

TEST(AccurateRunner, FramesAreDumpedAs256By240PixelsOfFourBytesAndTheScreenshotIs256By240)
{
    ScratchDir dir;
    const RunResult result = RunHeadless(dir, FixturePath("reset_count") + ACCURATE + " --frames 4 --dump-frames " +
                                                  dir.File("frames.raw") + " --screenshot " + dir.File("shot.bmp"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const AccurateFrames frames(ReadAll(dir.File("frames.raw")));
    ASSERT_EQ(frames.Bytes().size(), 4 * FRAME_BYTES);
    for (size_t i = 3; i < frames.Bytes().size(); i += 4) {
        ASSERT_EQ(frames.Bytes()[i], 0) << "byte " << i;
    }
    // The sprite, tile 1 in colour $16, covers x $50-$57 of lines $41-$48.
    EXPECT_EQ(frames.Pixel(3, 0x50, 0x41), Colour(0x16));
    EXPECT_EQ(frames.Pixel(3, 0x57, 0x48), Colour(0x16));
    EXPECT_NE(frames.Pixel(3, 0x58, 0x48), Colour(0x16));
    EXPECT_NE(frames.Pixel(3, 0x50, 0x49), Colour(0x16));

    const std::string bitmap = ReadAll(dir.File("shot.bmp"));
    ASSERT_EQ(bitmap.size(), 54u + WIDTH * HEIGHT * 3u);
    int32_t width = 0;
    int32_t height = 0;
    std::memcpy(&width, bitmap.data() + 18, 4);
    std::memcpy(&height, bitmap.data() + 22, 4);
    EXPECT_EQ(width, WIDTH);
    EXPECT_EQ(height, HEIGHT);
    // Rows bottom-up, 3 bytes a pixel: the last frame's sprite pixel.
    const size_t at = 54 + static_cast<size_t>(HEIGHT - 1 - 0x44) * WIDTH * 3 + 0x54 * 3;
    uint32_t pixel = 0;
    std::memcpy(&pixel, bitmap.data() + at, 3);
    EXPECT_EQ(pixel, Colour(0x16));
}

TEST(AccurateRunner, WrongMachineOptionsAreRefused)
{
    ScratchDir dir;
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {" --machine fast", "unknown machine, not classic or accurate: fast\n"},
        {" --machine Accurate", "unknown machine, not classic or accurate: Accurate\n"},
        {" --machine", "--machine needs a value\n"},
        {ACCURATE + " --trace " + dir.File("trace.txt"), "--trace is for the classic machine\n"},
        {" --trace " + dir.File("trace.txt") + ACCURATE, "--trace is for the classic machine\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunHeadless(dir, FixturePath("vblank_poll") + c.args);
        EXPECT_EQ(result.status, 2) << c.args;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.args << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("trace.txt"))) << c.args;
    }
}

TEST(AccurateRunner, AStateIsLoadedOnlyIntoTheMachineThatMadeIt)
{
    ScratchDir dir;
    const std::string rom = FixturePath("vblank_poll");
    const std::string classic = dir.File("classic.state");
    const std::string accurate = dir.File("accurate.state");
    ASSERT_EQ(RunHeadless(dir, rom + " --frames 2 --save-state 2:" + classic).status, 0);
    ASSERT_EQ(RunHeadless(dir, rom + ACCURATE + " --frames 2 --save-state 2:" + accurate).status, 0);
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {ACCURATE + " --load-state " + classic, "cannot load state " + classic + ": made by the classic machine\n"},
        {" --load-state " + accurate, "cannot load state " + accurate + ": made by the accurate machine\n"},
        {" --machine classic --load-state " + accurate, "cannot load state " + accurate + ": made by the accurate machine\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunHeadless(dir, rom + c.args + " --frames 5 --dump-frames " + dir.File("frames.raw"));
        EXPECT_EQ(result.status, 2) << c.args;
        EXPECT_EQ(result.err, c.err) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("frames.raw"))) << c.args;
    }
}

// The colour of reset_count's sprite after each frame of a 12-frame run that presses Reset
// after frames 4 and 8.
std::vector<uint32_t> SpriteColoursWithResets(const std::string& machine, size_t frameBytes, int pitch, int bytes)
{
    ScratchDir dir;
    const std::string input = dir.Write("input.txt", "0 -\n4 reset\n8 RESET\n");
    const RunResult result = RunHeadless(dir, FixturePath("reset_count") + " --machine " + machine +
                                                  " --frames 12 --input " + input + " --dump-frames " +
                                                  dir.File("frames.raw"));
    EXPECT_EQ(result.status, 0) << machine << "\n" << result.err;
    const std::string dump = ReadAll(dir.File("frames.raw"));
    EXPECT_EQ(dump.size(), 12 * frameBytes) << machine;
    std::vector<uint32_t> colours;
    for (size_t frame : {4, 8, 12}) {
        uint32_t pixel = 0;
        const size_t at = (frame - 1) * frameBytes + (0x44 * static_cast<size_t>(pitch) + 0x54) * bytes;
        if (at + bytes <= dump.size()) {
            std::memcpy(&pixel, dump.data() + at, bytes);
        }
        colours.push_back(pixel);
    }
    return colours;
}

TEST(AccurateRunner, ScriptedResetKeepsRamOnTheAccurateMachineAndPowersTheClassicOneOnAgain)
{
    // The count of presses, kept in RAM, picks the sprite's colour: $16, $2A, $12 for 0 to 2.
    EXPECT_EQ(SpriteColoursWithResets("accurate", FRAME_BYTES, WIDTH, 4),
              (std::vector<uint32_t>{Colour(0x16), Colour(0x2A), Colour(0x12)}));
    EXPECT_EQ(SpriteColoursWithResets("classic", CLASSIC_FRAME_BYTES, CLASSIC_PITCH, 1),
              (std::vector<uint32_t>{0x16, 0x16, 0x16}));
}

TEST(AccurateRunner, TestCartridgesReportTheirResult)
{
    struct Case {
        std::string rom;
        std::string args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"report_pass", ACCURATE, 0, "all 3 checks passed\nresult: passed\n", ""},
        {"report_fail", ACCURATE, 4, "check 3: flag Z was set\nresult: failed $03\n", ""},
        {"report_reset", ACCURATE, 0, "reset came, memory kept\nresult: passed\n", ""},
        {"report_screen", ACCURATE, 0, "PASSED\nresult: passed\n", ""},
        {"report_screen", "", 0, "PASSED\nresult: passed\n", ""},
        {"report_screen_shell", ACCURATE, 4, "Failed #2\nresult: failed Failed #2\n", ""},
        {"report_silent", ACCURATE + " --frames 20", 5, "result: none\n", ""},
        {"report_silent", " --frames 20", 5, "result: none\n", ""},
        {"undefined_opcode", ACCURATE, 3, "", "stopped: undefined opcode $02 at $8005 after "},
        {"sprite0_hit", ACCURATE, 0, "sprite 0 hit at x=100, none at x=255\nresult: passed\n", ""},
        {"nmi_per_frame", ACCURATE, 0, "one NMI per frame, none while off\nresult: passed\n", ""},
        {"mmc6_ram", ACCURATE, 0, "PASSED\nresult: passed\n", ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const RunResult result = RunHeadless(dir, FixturePath(c.rom) + c.args + " --test-result");
        EXPECT_EQ(result.status, c.status) << c.rom << c.args << "\n" << result.err;
        EXPECT_EQ(result.out, c.out) << c.rom << c.args;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.rom << c.args << "\n" << result.err;
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "") << c.rom << c.args;
        }
    }
}

TEST(AccurateRunner, TheRunEndsAtThePresentThatShowsTheResult)
{
    ScratchDir dir;
    const RunResult result = RunHeadless(dir, FixturePath("report_pass") + ACCURATE +
                                                  " --test-result --frames 100 --stats --dump-frames " +
                                                  dir.File("frames.raw"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("frames: 1,"), std::string::npos) << result.err;
    EXPECT_EQ(ReadAll(dir.File("frames.raw")).size(), FRAME_BYTES);
}

TEST(AccurateRunner, AScrollWrittenAfterTheSprite0HitShowsFromTheNextLine)
{
    ScratchDir dir;
    const RunResult result =
        RunHeadless(dir, FixturePath("scroll_split") + ACCURATE + " --frames 8 --dump-frames " + dir.File("frames.raw"));
    ASSERT_EQ(result.status, 0) << result.err;
    const AccurateFrames frames(ReadAll(dir.File("frames.raw")));
    ASSERT_EQ(frames.Count(), 8u);
    // Sprite 0's hit comes on line 100; the picture is scrolled 128 pixels from line 101.
    for (size_t frame : {6, 7}) {
        for (int y = 0; y < HEIGHT; ++y) {
            const bool scrolled = y > 100;
            ASSERT_EQ(frames.Pixel(frame, 8, y), Colour(scrolled ? 0x0F : 0x16)) << "frame " << frame << " line " << y;
            ASSERT_EQ(frames.Pixel(frame, 200, y), Colour(scrolled ? 0x2A : 0x0F))
                << "frame " << frame << " line " << y;
        }
    }
}

// scripts/test-roms.sh's line for a cartridge.
std::string ScriptLine(const std::string& rom, const std::string& result)
{
    char line[256];
    std::snprintf(line, sizeof line, "%-60s %s\n", rom.c_str(), result.c_str());
    return line;
}

TEST(AccurateRunner, TestRomsScriptRunsEachCartridgeOfItsFoldersAndFailsUnlessAllPassed)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir.File("all"));
    std::filesystem::create_directories(dir.File("good"));
    for (const char* rom : {"report_pass", "report_fail", "report_reset", "report_silent", "undefined_opcode"}) {
        std::filesystem::copy_file(FixturePath(rom), dir.File("all/") + rom + ".nes");
    }
    std::filesystem::copy_file(FixturePath("report_pass"), dir.File("good/report_pass.nes"));
    dir.Write("all/notes.txt", "not a cartridge");
    const std::string script = std::string("VELOCANTH_HEADLESS=") + HEADLESS_BIN + " " + TEST_ROMS_SCRIPT + " --frames 30 ";

    // The runner's own line for a CPU that stopped.
    std::string stopped = RunHeadless(dir, FixturePath("undefined_opcode") + ACCURATE + " --frames 30 --test-result").err;
    ASSERT_EQ(stopped.rfind("stopped: undefined opcode $02 at $8005", 0), 0u) << stopped;
    stopped.pop_back();

    const RunResult all = RunCommand(dir, script + dir.File("all"));
    EXPECT_EQ(all.status, 1) << all.err;
    EXPECT_EQ(all.out, ScriptLine(dir.File("all/report_fail.nes"), "failed $03") +
                           ScriptLine(dir.File("all/report_pass.nes"), "passed") +
                           ScriptLine(dir.File("all/report_reset.nes"), "passed") +
                           ScriptLine(dir.File("all/report_silent.nes"), "none") +
                           ScriptLine(dir.File("all/undefined_opcode.nes"), stopped) +
                           "2 passed, 3 failed\n");

    const RunResult good = RunCommand(dir, script + dir.File("good"));
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, ScriptLine(dir.File("good/report_pass.nes"), "passed") + "1 passed, 0 failed\n");
}

}  // namespace
