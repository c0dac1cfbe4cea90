#include <gtest/gtest.h>

#include <string>

#include "support/HeadlessRun.h"
#include "support/ScratchDir.h"

namespace {

// Without a display the program says so in one line and ends with status 1, whether no display
// is named or the named one cannot be reached.
TEST(NoDisplay, TheProgramSaysSoInOneLineAndEndsWithStatusOne)
{
    const std::string expected = "velocanth: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY; "
                                 "velocanth-headless runs without one)\n";
    for (const char* display : {"", "DISPLAY=:97 "}) {
        ScratchDir dir;
        const std::string err = dir.File("stderr.txt");
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + display +
                                    VELOCANTH_BIN " --mute 2>" + err;
        const int wait = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(wait)) << display;
        EXPECT_EQ(WEXITSTATUS(wait), 1) << display;
        EXPECT_EQ(ReadAll(err), expected) << display;
    }
}

}  // namespace
