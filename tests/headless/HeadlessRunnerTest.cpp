#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/HeadlessRun.h"
#include "support/MachineRig.h"
#include "support/NamedPipe.h"
#include "support/StateTestFiles.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(HeadlessRunner, ExitStatusesAndTheirMessages)
{
    ScratchDir dir;
    const std::string mapper1 = dir.Write("mapper1.nes", InesImage(1));
    const std::string truncated = dir.Write("truncated.nes", InesImage(1, 100));
    const std::string badInput = dir.Write("bad.txt", "0 -\n5 A+Jump\n");
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {FixturePath("vblank_poll") + " --frames 3", 0, ""},
        {FixturePath("vblank_poll") + " --frames 0", 0, ""},
        {FixturePath("undefined_opcode"), 3, "stopped: undefined opcode $02 at $8005 after 1 frames\n"},
        {mapper1, 1, "velocanth: Unsupported Mapper\n"},
        {truncated, 2, "velocanth: ROM file is truncated\n"},
        {dir.File("missing.nes"), 2, "velocanth: Unable to open ROM file\n"},
        {"", 2, "no ROM given"},
        {FixturePath("vblank_poll") + " " + FixturePath("vblank_poll"), 2, "more than one ROM"},
        {FixturePath("vblank_poll") + " --speed 2", 2, "unknown option: --speed"},
        {FixturePath("vblank_poll") + " --frames", 2, "--frames needs a value"},
        {FixturePath("vblank_poll") + " --frames -1", 2, "bad frame count"},
        {FixturePath("vblank_poll") + " --frames 3x", 2, "bad frame count"},
        {FixturePath("vblank_poll") + " --start-pc 12345", 2, "bad start address"},
        {FixturePath("vblank_poll") + " --start-pc G000", 2, "bad start address"},
        {FixturePath("vblank_poll") + " --input " + badInput, 2, "input line 2"},
        {FixturePath("vblank_poll") + " --input " + dir.File("none.txt"), 2, "cannot read input file"},
        {FixturePath("vblank_poll") + " --input " + dir.Path().string(), 2, "cannot read input file"},
        {FixturePath("vblank_poll") + " --trace " + dir.File("no/such/dir/trace.txt"), 2, "cannot create"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunHeadless(dir, c.args);
        EXPECT_EQ(result.status, c.status) << c.args << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.args;
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "") << c.args;
        } else {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << c.args << "\n" << result.err;
        }
    }
}

TEST(HeadlessRunner, AWrongCommandLineNamesTheFaultAndPointsToHelp)
{
    ScratchDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {FixturePath("vblank_poll") + " --speed 2", "unknown option: --speed"},
        {"--frames 3", "no ROM given"},
        {FixturePath("vblank_poll") + " --trace", "--trace needs a value"},
    };
    for (const auto& [args, error] : cases) {
        const RunResult result = RunHeadless(dir, args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_EQ(result.out, "") << args;
        EXPECT_EQ(result.err, error + "\nTry 'velocanth-headless --help'.\n") << args;
    }
}

TEST(HeadlessRunner, AScreenshotThatCannotBeWrittenIsTheRunsFailure)
{
    ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> cases = {
        {dir.File("no/such/dir/shot.bmp"), "No such file or directory"},
        {dir.Path().string(), "not a regular file"},
    };
    // A device is not written to, nor replaced.
    if (std::filesystem::is_character_file("/dev/full")) {
        cases.emplace_back("/dev/full", "not a regular file");
    }
    for (const auto& [path, reason] : cases) {
        const RunResult result = RunHeadless(dir, FixturePath("vblank_poll") + " --frames 2 --screenshot " + path);
        EXPECT_EQ(result.status, 2) << path;
        EXPECT_EQ(result.err, "cannot write screenshot " + path + ": " + reason + "\n") << path;
    }
    EXPECT_TRUE(!std::filesystem::exists("/dev/full") || std::filesystem::is_character_file("/dev/full"));

    // A full disk: the file opens, but takes only 4 KB of the picture (dash counts 512-byte blocks).
    const std::string path = dir.File("shot.bmp");
    const RunResult full = RunCommand(dir, "trap '' XFSZ; ulimit -f 8; " + std::string(HEADLESS_BIN) + " " +
                                               FixturePath("vblank_poll") + " --frames 2 --screenshot " + path);
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "cannot write screenshot " + path + ": File too large\n");
}

// A named pipe with no other end, given for any file the run reads or writes, is refused at
// once with its one line instead of waited on, and is left as it was. A save that cannot be
// used is told and never written, and the run goes on without it, as for a save of the wrong
// size.
TEST(HeadlessRunner, ANamedPipeIsRefusedAtOnceAndLeftAsItIs)
{
    ScratchDir dir;
    const std::string pipe = MakeNamedPipe(dir.File("pipe"));
    const std::string rom = FixturePath("vblank_poll") + " --frames 5";
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {pipe, 2, "velocanth: Unable to open ROM file\n"},
        {pipe + " --machine accurate", 2, "velocanth: Cannot use " + pipe + ": not a regular file\n"},
        {rom + " --load-state " + pipe, 2, "cannot load state " + pipe + ": not a regular file\n"},
        {rom + " --input " + pipe, 2, "cannot read input file " + pipe + "\n"},
        {FixturePath("battery_counter") + " --machine accurate --frames 5 --save-ram " + pipe, 2,
         "cannot use save " + pipe + ": not a regular file\n"},
        {rom + " --save-state 3:" + pipe, 2,
         "cannot write state " + pipe + ": cannot replace " + pipe + ": not a regular file\n"},
        {rom + " --trace " + pipe, 2, "cannot create " + pipe + ": not a regular file\n"},
        {rom + " --dump-frames " + pipe, 2, "cannot create " + pipe + ": not a regular file\n"},
        {rom + " --audio " + pipe, 2, "cannot create " + pipe + ": not a regular file\n"},
        {rom + " --screenshot " + pipe, 2, "cannot write screenshot " + pipe + ": not a regular file\n"},
    };
    for (const Case& c : cases) {
        // Without the refusal the run would wait for good: timeout ends it with status 124.
        const RunResult result = RunCommand(dir, "timeout 20 " + std::string(HEADLESS_BIN) + " " + c.args);
        EXPECT_EQ(result.status, c.status) << c.args << "\n" << result.err;
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << c.args << "\n" << result.err;
        EXPECT_TRUE(IsNamedPipe(pipe)) << c.args;
    }
}

TEST(HeadlessRunner, HelpPrintsTheUsageOnStandardOutput)
{
    ScratchDir dir;
    for (const std::string& args : {std::string("--help"), FixturePath("vblank_poll") + " --help"}) {
        const RunResult result = RunHeadless(dir, args);
        EXPECT_EQ(result.status, 0) << args;
        EXPECT_EQ(result.out.rfind("usage: velocanth-headless ROM", 0), 0u) << result.out;
        for (const char* option : {"--frames N", "--save-state N:FILE", "--load-state FILE"}) {
            EXPECT_NE(result.out.find(option), std::string::npos) << option << "\n" << result.out;
        }
        EXPECT_EQ(result.err, "") << args;
    }
}

TEST(HeadlessRunner, TraceShowsEachStepBeforeItAndEndsWithTheLastNmi)
{
    ScratchDir dir;
    const RunResult result =
        RunHeadless(dir, FixturePath("machine_timing") + " --frames 2 --trace " + dir.File("trace.txt"));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = Lines(ReadAll(dir.File("trace.txt")));
    ASSERT_GT(lines.size(), 120u);
    EXPECT_EQ(lines[0], "8000 EA A:00 X:00 Y:00 P:20 SP:01FF CYC:0 SL:0");
    EXPECT_EQ(lines[56], "8038 A5 A:00 X:00 Y:00 P:20 SP:01FF CYC:112 SL:0");
    EXPECT_EQ(lines[57], "803A EA A:00 X:00 Y:00 P:22 SP:01FF CYC:0 SL:1");
    EXPECT_EQ(lines.back(), "NMI SL:240");
    int nmiLines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("NMI", 0) == 0) {
            ++nmiLines;
            if (i + 1 < lines.size()) {
                EXPECT_NE(lines[i + 1].find(" SL:240"), std::string::npos) << lines[i + 1];
            }
        }
    }
    EXPECT_EQ(nmiLines, 2);
}

TEST(HeadlessRunner, StartPcSetsTheEntryPointAfterTheReset)
{
    ScratchDir dir;
    const RunResult result = RunHeadless(
        dir, FixturePath("machine_timing") + " --frames 1 --start-pc 8010 --trace " + dir.File("trace.txt"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(ReadAll(dir.File("trace.txt"))).at(0), "8010 EA A:00 X:00 Y:00 P:24 SP:01FD CYC:0 SL:0");
}

TEST(HeadlessRunner, ScriptedButtonsReachTheNmiThatFollowsTheirFrame)
{
    ScratchDir dir;
    const std::string input = dir.Write("input.txt", "# held from frame 3 to 4\n\n3 a+RIGHT\n5 -\n0 Start\n0 -\n");
    const RunResult result = RunHeadless(dir, FixturePath("joypad_read") + " --frames 6 --input " + input +
                                                  " --trace " + dir.File("trace.txt"));
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> buttons;
    std::vector<std::string> secondPort;
    for (const std::string& line : Lines(ReadAll(dir.File("trace.txt")))) {
        if (line.rfind("8017 ", 0) == 0) {
            buttons.push_back(line.substr(8, 4));
        } else if (line.rfind("801B ", 0) == 0) {
            secondPort.push_back(line.substr(8, 4));
        }
    }
    // NMIs after presents 1 to 5; the run ends before the sixth handler runs.
    EXPECT_EQ(buttons, (std::vector<std::string>{"A:00", "A:00", "A:81", "A:81", "A:00"}));
    EXPECT_EQ(secondPort, std::vector<std::string>(5, "A:00")) << "the unstrobed second port reads 0";
}

TEST(HeadlessRunner, FrameDumpAndScreenshotHoldThePresentedFrames)
{
    ScratchDir dir;
    const RunResult result = RunHeadless(dir, FixturePath("sprite_dma") + " --frames 3 --stats --dump-frames " +
                                                  dir.File("frames.bin") + " --screenshot " + dir.File("shot.bmp"));
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string frames = ReadAll(dir.File("frames.bin"));
    ASSERT_EQ(frames.size(), 3u * 76800u);
    auto pixel = [&frames](int frame, int x, int y) { return uint8_t(frames[frame * 76800 + y * 320 + x]); };
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(pixel(frame, 0x50, 0x40), 0x16) << "frame " << frame;
        EXPECT_EQ(pixel(frame, 0x57, 0x47), 0x16) << "frame " << frame;
        EXPECT_EQ(pixel(frame, 0x58, 0x40), 0x0D) << "frame " << frame;
        EXPECT_EQ(pixel(frame, 300, 10), 0x0D) << "frame " << frame;
    }
    const std::string bitmap = ReadAll(dir.File("shot.bmp"));
    ASSERT_EQ(bitmap.size(), 54u + 320u * 240u * 3u);
    EXPECT_EQ(bitmap.substr(0, 2), "BM");
    EXPECT_NE(result.err.find("frames: 3, instructions: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("frames per second: "), std::string::npos) << result.err;
}

// The last count bytes of a run's output.
std::string Tail(const std::string& bytes, size_t count)
{
    return count <= bytes.size() ? bytes.substr(bytes.size() - count) : "(only " + std::to_string(bytes.size()) + " bytes)";
}

TEST(HeadlessRunner, ARunFromASavedStateGoesOnFrameForFrameAsTheStraightRun)
{
    struct Case {
        std::string rom;
        std::string input;
        int save;
        int frames;
        bool trace;  // the demo's trace would be hundreds of megabytes; the accurate machine has none
        std::string machine = "classic";
        size_t frameBytes = 76800;
    };
    constexpr size_t ACCURATE_FRAME_BYTES = 256 * 240 * 4;
    const Case cases[] = {
        {DEMO_ROM, "0 -\n100 Start\n103 -\n250 Right\n420 Left+A\n500 -\n", 300, 600, false},
        {FixturePath("state_features"), "0 -\n20 Down\n44 Up+Right\n90 -\n120 Down+Left\n", 45, 150, true},
        {FixturePath("joypad_read"), "3 A+Right\n6 -\n", 4, 8, true},
        {FixturePath("machine_timing"), "", 0, 4, true},
        {FixturePath("vblank_poll"), "", 2, 5, true},
        {DEMO_ROM, "0 -\n100 Start\n103 -\n250 Right\n420 Left+A\n500 -\n", 300, 600, false, "accurate",
         ACCURATE_FRAME_BYTES},
        {FixturePath("scroll_split"), "", 3, 10, false, "accurate", ACCURATE_FRAME_BYTES},
        // Resets on both sides of the saved frame: the count in RAM travels in the state.
        {FixturePath("reset_count"), "2 reset\n9 reset\n", 5, 14, false, "accurate", ACCURATE_FRAME_BYTES},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string common = c.rom + " --machine " + c.machine +
                                   (c.input.empty() ? "" : " --input " + dir.Write("input.txt", c.input));
        const std::string frames = " --frames " + std::to_string(c.frames);
        const std::string save = std::to_string(c.save);
        auto outputs = [&](const std::string& name) {
            return " --dump-frames " + dir.File(name + ".raw") + (c.trace ? " --trace " + dir.File(name + ".txt") : "");
        };
        const RunResult straight = RunHeadless(dir, common + frames + outputs("straight") + " --save-state " + save +
                                                        ":" + dir.File("midway.state"));
        ASSERT_EQ(straight.status, 0) << straight.err;
        const RunResult saved = RunHeadless(dir, common + " --frames " + save + " --save-state " + save + ":" +
                                                     dir.File("end.state"));
        ASSERT_EQ(saved.status, 0) << saved.err;
        const RunResult loaded =
            RunHeadless(dir, common + frames + outputs("loaded") + " --load-state " + dir.File("end.state"));
        ASSERT_EQ(loaded.status, 0) << loaded.err;

        // Saving where --frames N ends and saving on the way past frame N are the same point.
        EXPECT_EQ(ReadAll(dir.File("midway.state")), ReadAll(dir.File("end.state"))) << c.rom << " " << c.machine;
        const std::string dump = ReadAll(dir.File("loaded.raw"));
        EXPECT_EQ(dump.size(), static_cast<size_t>(c.frames - c.save) * c.frameBytes) << c.rom << " " << c.machine;
        EXPECT_TRUE(dump == Tail(ReadAll(dir.File("straight.raw")), dump.size())) << c.rom << " " << c.machine;
        if (c.trace) {
            const std::string trace = ReadAll(dir.File("loaded.txt"));
            EXPECT_FALSE(trace.empty()) << c.rom << " " << c.machine;
            EXPECT_EQ(trace, Tail(ReadAll(dir.File("straight.txt")), trace.size())) << c.rom << " " << c.machine;
        }
    }
}

TEST(HeadlessRunner, AStateThatCannotBeUsedIsRefusedBeforeAnythingRunsOrIsWritten)
{
    ScratchDir dir;
    const std::string rom = FixturePath("joypad_read");
    ASSERT_EQ(RunHeadless(dir, rom + " --frames 20 --save-state 20:" + dir.File("good.state")).status, 0);
    ASSERT_EQ(RunHeadless(dir, FixturePath("vblank_poll") + " --frames 1 --save-state 1:" + dir.File("foreign.state")).status, 0);
    const std::string good = ReadAll(dir.File("good.state"));
    std::vector<uint8_t> newer(good.begin(), good.end());
    PutNumber(newer, state_format::VERSION_OFFSET, state_format::VERSION + 1, 4);
    newer = Reseal(newer);
    std::string damaged = good;
    damaged[100] ^= 0x40;
    const std::string paths[] = {
        dir.File("none.state"),
        dir.Write("damaged.state", damaged),
        dir.Write("truncated.state", good.substr(0, good.size() - 1)),
        dir.File("foreign.state"),
        dir.Write("newer.state", std::string(newer.begin(), newer.end())),
        rom,
    };
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"--load-state " + paths[0], "cannot load state " + paths[0] + ": No such file or directory\n"},
        {"--load-state " + paths[1], "cannot load state " + paths[1] + ": the file is damaged\n"},
        {"--load-state " + paths[2], "cannot load state " + paths[2] + ": the file is truncated\n"},
        {"--load-state " + paths[3], "cannot load state " + paths[3] + ": it was saved from another cartridge\n"},
        {"--load-state " + paths[4], "cannot load state " + paths[4] +
                                        ": it was saved by a newer version of velocanth (state format 2; this one "
                                        "reads format 1)\n"},
        {"--load-state " + paths[5], "cannot load state " + paths[5] + ": not a velocanth save state\n"},
        {"--load-state " + dir.File("good.state") + " --frames 19", "--frames 19 ends before the state's frame 20\n"},
        {"--load-state " + dir.File("good.state") + " --frames 30 --save-state 10:" + dir.File("s"),
         "--save-state frame 10 is not among the frames run, 20 to 30\n"},
        {"--save-state 61:" + dir.File("s"), "--save-state frame 61 is not among the frames run, 0 to 60\n"},
        {"--save-state 5", "bad --save-state value, not N:FILE: 5\n"},
        {"--save-state 5:", "bad --save-state value, not N:FILE: 5:\n"},
        {"--save-state x:" + dir.File("s"), "bad --save-state value, not N:FILE: x:"},
        {"--load-state " + dir.File("good.state") + " --start-pc 8000", "--start-pc and --load-state cannot be combined\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunHeadless(dir, rom + " " + c.args + " --trace " + dir.File("trace.txt") +
                                                      " --dump-frames " + dir.File("frames.raw"));
        EXPECT_EQ(result.status, 2) << c.args;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.args << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("trace.txt"))) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("frames.raw"))) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("s"))) << c.args;
    }
}

TEST(HeadlessRunner, AStateThatCannotBeWrittenEndsTheRunWithItsReason)
{
    ScratchDir dir;
    const std::string path = dir.File("no/such/dir/s.state");
    const RunResult result =
        RunHeadless(dir, FixturePath("vblank_poll") + " --frames 5 --save-state 3:" + path + " --stats");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("cannot write state " + path + ": cannot create a file in " + dir.File("no/such/dir") +
                                   ": No such file or directory\n",
                               0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("frames: 3,"), std::string::npos) << "the run ended there\n" << result.err;
}

}  // namespace
