#include <gtest/gtest.h>

#include <QStatusBar>
#include <QTest>
#include <memory>

#include "CVirtualPad.h"
#include "DesktopFixture.h"
#include "qt/CGamepads.h"

namespace {

// The desktop with a game on, whose joypads are read as the game reads them: through the bus.
class GamepadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desktop.frame.Input().Gamepads().IsAvailable()) << m_desktop.frame.Input().Gamepads().Error();
        ASSERT_TRUE(m_desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    }

    // Both ports as the game reads them after the pads were polled.
    std::pair<uint8_t, uint8_t> PollAndRead()
    {
        m_desktop.frame.Input().PollGamepads();
        return {ReadJoypadButtons(*m_desktop.app, 0), ReadJoypadButtons(*m_desktop.app, 1)};
    }

    QString StatusMessage() { return m_desktop.frame.statusBar()->currentMessage(); }

    CDesktop<> m_desktop;
};

constexpr uint8_t A = 0x01, B = 0x02, SELECT = 0x04, START = 0x08, UP = 0x10, DOWN = 0x20, LEFT = 0x40,
                  RIGHT = 0x80;

TEST_F(GamepadsTest, ButtonsAndTheLeftStickReachTheJoypadReads)
{
    struct Case {
        const char* name;
        int button;  // SDL_GameControllerButton, or -1 for an axis
        SDL_GameControllerAxis axis;
        Sint16 value;
        uint8_t expected;
    };
    const Case cases[] = {
        {"right face button", SDL_CONTROLLER_BUTTON_B, {}, 1, A},
        {"bottom face button", SDL_CONTROLLER_BUTTON_A, {}, 1, B},
        {"left face button", SDL_CONTROLLER_BUTTON_X, {}, 1, 0},
        {"top face button", SDL_CONTROLLER_BUTTON_Y, {}, 1, 0},
        {"back", SDL_CONTROLLER_BUTTON_BACK, {}, 1, SELECT},
        {"start", SDL_CONTROLLER_BUTTON_START, {}, 1, START},
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, {}, 1, UP},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, {}, 1, DOWN},
        {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {}, 1, LEFT},
        {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {}, 1, RIGHT},
        {"stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, UP},
        {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, DOWN},
        {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -20000, LEFT},
        {"stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 20000, RIGHT},
        {"stick right inside the dead zone", -1, SDL_CONTROLLER_AXIS_LEFTX, CGamepads::STICK_DEAD_ZONE, 0},
        {"stick up inside the dead zone", -1, SDL_CONTROLLER_AXIS_LEFTY, -CGamepads::STICK_DEAD_ZONE, 0},
        {"right stick", -1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
    };
    CVirtualPad pad;
    ASSERT_TRUE(pad.IsPlugged());
    EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t{0}, uint8_t{0}));
    for (const Case& c : cases) {
        if (c.button >= 0) {
            pad.Press(static_cast<SDL_GameControllerButton>(c.button));
        } else {
            pad.Tilt(c.axis, c.value);
        }
        EXPECT_EQ(PollAndRead(), std::make_pair(c.expected, uint8_t{0})) << c.name;
        EXPECT_EQ(m_desktop.app->Joypad(0).Buttons(), c.expected) << c.name;
        if (c.button >= 0) {
            pad.Press(static_cast<SDL_GameControllerButton>(c.button), false);
        } else {
            pad.Tilt(c.axis, 0);
        }
        EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t{0}, uint8_t{0})) << c.name << " let go";
    }
}

TEST_F(GamepadsTest, TwoPadsDriveTwoPortsBesideTheKeyboard)
{
    CVirtualPad first("First Pad");
    CVirtualPad second("Second Pad");
    first.Press(SDL_CONTROLLER_BUTTON_B);
    second.Press(SDL_CONTROLLER_BUTTON_START);
    second.Tilt(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(PollAndRead(), std::make_pair(A, uint8_t(START | LEFT)));
    EXPECT_EQ(m_desktop.frame.Input().Gamepads().PadName(0), "First Pad");
    EXPECT_EQ(m_desktop.frame.Input().Gamepads().PadName(1), "Second Pad");

    // The keyboard's right Ctrl is B on both ports, held together with the pads' buttons.
    m_desktop.keys.SetKey(key_code::RIGHT_CTRL, true);
    m_desktop.app->Keyboard().Poll();
    EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t(A | B), uint8_t(B | START | LEFT)));
}

TEST_F(GamepadsTest, APadPluggedInWorksAtOnceAndOnePulledOutLetsGoAndIsTold)
{
    EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t{0}, uint8_t{0}));
    auto first = std::make_unique<CVirtualPad>("First Pad");
    first->Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(PollAndRead(), std::make_pair(B, uint8_t{0}));
    EXPECT_EQ(StatusMessage(), "First Pad connected to port 1");

    CVirtualPad second("Second Pad");
    second.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(PollAndRead(), std::make_pair(B, DOWN));

    // Pulled out with its button held: port 1 lets go, and the second pad keeps port 2.
    first.reset();
    EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t{0}, DOWN));
    EXPECT_EQ(StatusMessage(), "First Pad disconnected from port 1");
    EXPECT_EQ(m_desktop.frame.Input().Gamepads().PadName(0), "");

    // The next pad takes the free port.
    CVirtualPad third("Third Pad");
    third.Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(PollAndRead(), std::make_pair(START, DOWN));
    EXPECT_EQ(StatusMessage(), "Third Pad connected to port 1");
}

TEST_F(GamepadsTest, PadsReadOnlyWhileTheWindowHasTheFocus)
{
    CVirtualPad pad;
    pad.Press(SDL_CONTROLLER_BUTTON_B);
    pad.Tilt(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    ASSERT_EQ(PollAndRead(), std::make_pair(uint8_t(A | DOWN), uint8_t{0}));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t{0}, uint8_t{0}));
    EXPECT_EQ(m_desktop.app->Joypad(0).Buttons(), 0);

    m_desktop.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_desktop.frame));
    EXPECT_EQ(PollAndRead(), std::make_pair(uint8_t(A | DOWN), uint8_t{0}));
}

TEST_F(GamepadsTest, TheShellsEventPumpReadsThePads)
{
    CVirtualPad pad;
    pad.Press(SDL_CONTROLLER_BUTTON_START);
    // The pump runs at most once a millisecond while a game runs: offer events until it has.
    QElapsedTimer timer;
    timer.start();
    while (m_desktop.app->Joypad(0).Buttons() == 0 && timer.elapsed() < 1000) {
        ASSERT_TRUE(m_desktop.TakeEvents());
    }
    EXPECT_EQ(m_desktop.app->Joypad(0).Buttons(), START);
}

TEST(GamepadsIdle, WhileNoGameRunsPadsAreStillWatchedAndAPadPulledOutIsTold)
{
    CDesktop<> desktop;
    ASSERT_FALSE(desktop.app->IsRunning());
    auto pad = std::make_unique<CVirtualPad>("Idle Pad");
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.frame.Input().Gamepads().PadName(0) == "Idle Pad"; }, 1000));
    pad.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return desktop.frame.statusBar()->currentMessage() == "Idle Pad disconnected from port 1"; }, 1000));
}

}  // namespace
