#include <gtest/gtest.h>

#include <sstream>

#include "machine/CInputScript.h"

namespace {

bool Parse(CInputScript& script, const std::string& text, std::string& error)
{
    std::istringstream in(text);
    return script.Parse(in, error);
}

TEST(InputScript, LinesInAnyOrderLastForAFrameWins)
{
    CInputScript script;
    std::string error;
    ASSERT_TRUE(Parse(script, "# start\n\n  # indented comment\n7 start+a\n0 -\r\n3 Up+Down+Left+Right\n7 SELECT+B\n", error))
        << error;
    EXPECT_EQ(script.Format(), "0 -\n3 Up+Down+Left+Right\n7 B+Select\n");
}

TEST(InputScript, MalformedLinesAreRejectedWithTheirNumber)
{
    for (const char* line : {"x A", "1", "1 A B", "-1 A", "1.5 A", "1 A+", "1 +A", "1 A++B", "1 Jump", "1 -+A", "1 AB"}) {
        CInputScript script;
        std::string error;
        EXPECT_FALSE(Parse(script, std::string("0 A\n") + line + "\n", error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
        EXPECT_EQ(script.Format(), "") << line << ": a failed script holds no states";
    }
}

// A malformed line is quoted cut to its first 80 characters, so that a script of one endless
// line does not flood standard error. Only the first MAX_LINE characters of a line are kept: a
// longer line is malformed, unless it is a comment.
TEST(InputScript, ALongLineIsQuotedCutAndOnlyALongCommentPasses)
{
    const size_t kept = CInputScript::MAX_LINE;
    const std::string x80(80, 'x');
    struct Case {
        const char* name;
        std::string line;
        std::string quoted;  // empty: the script is read
    };
    const Case cases[] = {
        {"80 characters", x80, x80},
        {"81 characters", x80 + "y", x80 + "..."},
        {"10 MB", std::string(10'000'000, 'z'), std::string(80, 'z') + "..."},
        {"a long comment", std::string("#").append(100'000, 'c'), ""},
        {"buttons padded to the kept length", std::string("5 B").append(kept - 3, ' '), ""},
        {"buttons padded past it", std::string("5 B").append(kept - 2, ' '),
         std::string("5 B").append(77, ' ') + "..."},
        {"buttons after what is kept", std::string(kept, ' ') + "5 B", std::string(80, ' ') + "..."},
    };
    for (const Case& c : cases) {
        CInputScript script;
        std::string error;
        EXPECT_EQ(Parse(script, "0 A\n" + c.line + "\n9 A\n", error), c.quoted.empty()) << c.name;
        if (c.quoted.empty()) {
            EXPECT_EQ(script.Format(), c.line[0] == '#' ? "0 A\n9 A\n" : "0 A\n5 B\n9 A\n") << c.name;
        } else {
            EXPECT_EQ(error, "input line 2 is not \"FRAME BUTTONS\": " + c.quoted) << c.name;
        }
    }
}

TEST(InputScript, TheStateHoldingAtAFrameIsTheLastOneSetAtOrBeforeIt)
{
    CInputScript script;
    script.SetState(5, 0x01);
    script.SetState(9, 0x80);
    struct Case {
        int64_t frame;
        bool held;
        uint8_t buttons;
    };
    const Case cases[] = {{0, false, 0}, {4, false, 0}, {5, true, 0x01}, {8, true, 0x01}, {9, true, 0x80}, {1000, true, 0x80}};
    for (const Case& c : cases) {
        uint8_t buttons = 0xAA;
        EXPECT_EQ(script.StateHolding(c.frame, buttons), c.held) << "frame " << c.frame;
        EXPECT_EQ(buttons, c.held ? c.buttons : 0xAA) << "frame " << c.frame;
    }
}

TEST(InputScript, FormattedLinesParseBackToTheSameStates)
{
    CInputScript script;
    script.SetState(300, 0xFF);
    script.SetState(0, 0x00);
    script.SetState(12, 0x09);
    script.SetState(7, 0x80);
    EXPECT_EQ(script.Format(), "0 -\n7 Right\n12 A+Start\n300 A+B+Select+Start+Up+Down+Left+Right\n");

    CInputScript parsed;
    std::string error;
    ASSERT_TRUE(Parse(parsed, "# a comment\n" + script.Format(), error)) << error;
    EXPECT_EQ(parsed.Format(), script.Format());
}

TEST(InputScript, ResetLinesAreKeptApartFromTheButtonsAndFormattedInFrameOrder)
{
    CInputScript script;
    std::string error;
    ASSERT_TRUE(Parse(script, "9 RESET\n2 A\n2 reset\n0 Reset\n5 -\n12 reSet\n", error)) << error;
    for (int64_t frame : {0, 2, 9, 12}) {
        EXPECT_TRUE(script.ResetAt(frame)) << frame;
    }
    for (int64_t frame : {1, 3, 5, 13}) {
        EXPECT_FALSE(script.ResetAt(frame)) << frame;
    }
    // A reset leaves the buttons as they were.
    uint8_t buttons = 0;
    EXPECT_FALSE(script.StateHolding(1, buttons)) << "no buttons before frame 2";
    ASSERT_TRUE(script.StateHolding(4, buttons));
    EXPECT_EQ(buttons, 0x01);
    ASSERT_TRUE(script.StateHolding(12, buttons));
    EXPECT_EQ(buttons, 0x00);

    const std::string formatted = "0 reset\n2 A\n2 reset\n5 -\n9 reset\n12 reset\n";
    EXPECT_EQ(script.Format(), formatted);
    CInputScript parsed;
    ASSERT_TRUE(Parse(parsed, formatted, error)) << error;
    EXPECT_EQ(parsed.Format(), formatted);

    CInputScript added;
    added.AddReset(4);
    added.SetState(4, 0x08);
    added.SetState(1, 0x02);
    EXPECT_EQ(added.Format(), "1 B\n4 Start\n4 reset\n");
}

TEST(InputScript, MalformedResetLinesAreRejected)
{
    for (const char* line : {"reset", "1 reset now", "x reset", "-1 reset", "1 reset+A", "1 A+reset", "1 resets"}) {
        CInputScript script;
        std::string error;
        EXPECT_FALSE(Parse(script, std::string("0 reset\n") + line + "\n", error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
        EXPECT_EQ(script.Format(), "") << line << ": a failed script holds no resets";
        EXPECT_FALSE(script.ResetAt(0)) << line;
    }
}

}  // namespace
