#include <gtest/gtest.h>

#include "qt/CCommandLine.h"

namespace {

struct CommandLineCase {
    const char* name;
    QStringList arguments;
    bool run;
    int exitCode;
    QString rom;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, DecidesWhetherToRunAndWithWhichRom)
{
    const CommandLineCase& c = GetParam();
    CCommandLine commandLine;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(commandLine.Parse(QStringList{QStringLiteral("velocanth")} + c.arguments), c.run);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(commandLine.ExitCode(), c.exitCode);
    if (c.run) {
        EXPECT_EQ(commandLine.RomPath(), c.rom);
        EXPECT_EQ(out + err, "");
    } else if (c.exitCode == 0) {
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(out, "");
        // The error on one line, then the hint.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
        EXPECT_EQ(err.rfind("velocanth: ", 0), 0u) << err;
        EXPECT_TRUE(err.ends_with("\nTry 'velocanth --help'.\n")) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(CommandLineCase{"NoArguments", {}, true, 0, {}},
                    CommandLineCase{"Rom", {"game.nes"}, true, 0, "game.nes"},
                    CommandLineCase{"QtOptionsPassThrough", {"-platform", "offscreen", "-reverse", "game.nes"}, true, 0, "game.nes"},
                    CommandLineCase{"Help", {"--help"}, false, 0, {}},
                    CommandLineCase{"HelpBeforeRom", {"game.nes", "-h"}, false, 0, {}},
                    CommandLineCase{"Version", {"--version"}, false, 0, {}},
                    CommandLineCase{"UnknownOption", {"--bogus", "game.nes"}, false, 2, {}},
                    CommandLineCase{"TwoRoms", {"a.nes", "b.nes"}, false, 2, {}},
                    CommandLineCase{"Machine", {"--machine", "accurate", "game.nes"}, true, 0, "game.nes"},
                    CommandLineCase{"UnknownMachine", {"--machine", "exact", "game.nes"}, false, 2, {}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpNamesTheProgramAndVersionGivesNameAndVersion)
{
    CCommandLine help;
    testing::internal::CaptureStdout();
    help.Parse({QStringLiteral("velocanth"), QStringLiteral("--help")});
    const std::string usage = testing::internal::GetCapturedStdout();
    EXPECT_EQ(usage.rfind("Usage: velocanth [options] [ROM]", 0), 0u) << usage;

    CCommandLine version;
    testing::internal::CaptureStdout();
    version.Parse({QStringLiteral("velocanth"), QStringLiteral("--version")});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "velocanth " VELOCANTH_VERSION "\n");
}

}  // namespace

namespace {

TEST(CommandLine, MachineIsGivenOnlyWhenNamed)
{
    struct Case {
        QStringList arguments;
        std::optional<MachineKind> machine;
    };
    for (const Case& c : {Case{{}, std::nullopt}, Case{{"--machine", "classic"}, MachineKind::Classic},
                          Case{{"--machine", "accurate"}, MachineKind::Accurate}}) {
        CCommandLine commandLine;
        ASSERT_TRUE(commandLine.Parse(QStringList{QStringLiteral("velocanth")} + c.arguments));
        EXPECT_EQ(commandLine.Machine(), c.machine) << c.arguments.join(' ').toStdString();
    }
}

}  // namespace
