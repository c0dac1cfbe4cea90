#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <vector>

#include "DesktopFixture.h"
#include "qt/CNesView.h"
#include "input/CKeyMap.h"
#include "input/NesKey.h"
#include "qt/CQtKeyFilter.h"

namespace {

struct KeyCase {
    const char* name;
    quint32 xKeyCode;  // evdev code + 8
    int qtKey;
    uint8_t code;
};

// The ten keys the emulator reads, plus one ordinary and one extended key.
const KeyCase KEYS[] = {
    {"Escape", 9, Qt::Key_Escape, 0x01},    {"F1", 67, Qt::Key_F1, 0x3B},
    {"left Ctrl", 37, Qt::Key_Control, 0x1D}, {"left Alt", 64, Qt::Key_Alt, 0x38},
    {"right Ctrl", 105, Qt::Key_Control, 0x9D}, {"right Alt", 108, Qt::Key_Alt, 0xB8},
    {"Up", 111, Qt::Key_Up, 0xC8},          {"Down", 116, Qt::Key_Down, 0xD0},
    {"Left", 113, Qt::Key_Left, 0xCB},      {"Right", 114, Qt::Key_Right, 0xCD},
    {"A", 38, Qt::Key_A, 0x1E},             {"Delete", 119, Qt::Key_Delete, 0xD3},
};

TEST(KeyFilter, MapsPhysicalKeysToDirectInputCodes)
{
    for (const KeyCase& key : KEYS) {
        EXPECT_EQ(CQtKeyFilter::DirectInputCode(key.xKeyCode, key.qtKey), key.code) << key.name;
    }
    // Without a key code, the keys the emulator reads are known by their Qt key.
    EXPECT_EQ(CQtKeyFilter::DirectInputCode(0, Qt::Key_Up), 0xC8);
    EXPECT_EQ(CQtKeyFilter::DirectInputCode(0, Qt::Key_AltGr), 0xB8);
    EXPECT_EQ(CQtKeyFilter::DirectInputCode(0, Qt::Key_A), 0);
    // Key codes with no DirectInput code.
    EXPECT_EQ(CQtKeyFilter::DirectInputCode(5, Qt::Key_unknown), 0);
    EXPECT_EQ(CQtKeyFilter::DirectInputCode(8 + 200, Qt::Key_unknown), 0);
}

void SendKey(QWidget* target, QEvent::Type type, const KeyCase& key, bool autoRepeat = false)
{
    const Qt::KeyboardModifiers modifiers = key.qtKey == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier;
    QKeyEvent event(type, key.qtKey, modifiers, key.xKeyCode, 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

uint8_t KeyState(const CKeySource& keys, uint8_t code)
{
    uint8_t state[256];
    keys.GetState(state);
    return state[code];
}

// A release acts once no press of its key has followed it within the auto-repeat gap.
void LetReleasesSettle()
{
    QTest::qWait(CQtKeyFilter::AUTO_REPEAT_GAP_MS * 5);
}

TEST(KeyFilter, KeysOfTheFocusedWindowReachTheKeyboardAndAllReadUpWhenItLosesTheFocus)
{
    CDesktop<> desktop;
    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    CKeyboard& keyboard = desktop.app->Keyboard();
    QWidget* view = desktop.frame.View();

    SendKey(view, QEvent::KeyPress, KEYS[5]);  // right Alt: A, not Start
    SendKey(view, QEvent::KeyPress, KEYS[9]);  // Right
    keyboard.Poll();
    EXPECT_EQ(keyboard.IsKeyDown(NES_KEY_A), 0x80);
    EXPECT_EQ(keyboard.IsKeyDown(NES_KEY_RIGHT), 0x80);
    EXPECT_EQ(keyboard.IsKeyDown(NES_KEY_START), 0);

    // An auto-repeated release leaves the key down; a real one lets it go, but a key pressed
    // in this frame stays down until the frame ends, so a quick tap still reaches the game.
    SendKey(view, QEvent::KeyRelease, KEYS[5], true);
    EXPECT_EQ(KeyState(desktop.keys, 0xB8), 0x80);
    SendKey(view, QEvent::KeyRelease, KEYS[5]);
    LetReleasesSettle();
    EXPECT_EQ(KeyState(desktop.keys, 0xB8), 0x80);
    desktop.frame.Input().KeyFilter()->EndFrame();
    EXPECT_EQ(KeyState(desktop.keys, 0xB8), 0);
    EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0x80);

    // Another window's key presses are not read, but its releases still count.
    QWidget other;
    SendKey(&other, QEvent::KeyPress, KEYS[6]);
    EXPECT_EQ(KeyState(desktop.keys, 0xC8), 0);
    SendKey(&other, QEvent::KeyRelease, KEYS[9]);
    LetReleasesSettle();
    EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0);

    SendKey(view, QEvent::KeyPress, KEYS[7]);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&desktop.frame, &deactivate);
    keyboard.Poll();
    for (uint8_t key = NES_KEY_A; key <= NES_KEY_SCREENSHOT; ++key) {
        EXPECT_EQ(keyboard.IsKeyDown(key), 0) << int(key);
    }
}

// The four modifier keys are four buttons, each read by its physical key whatever the modifier
// state its event carries (X reports Alt or Control held while the other side's key is down):
// right Alt A, right Ctrl B, left Ctrl Select, left Alt Start, alone and together, and a key
// rebound away presses nothing.
TEST(KeyFilter, EachModifierKeyPressesItsOwnButtonAloneAndTogether)
{
    constexpr uint8_t A = 0x01, B = 0x02, SELECT = 0x04, START = 0x08;
    const KeyCase& leftCtrl = KEYS[2];
    const KeyCase& leftAlt = KEYS[3];
    const KeyCase& rightCtrl = KEYS[4];
    const KeyCase& rightAlt = KEYS[5];
    struct Case {
        const char* name;
        std::vector<KeyCase> pressed;
        std::vector<KeyCase> released;  // after the presses, before the frame ends
        bool rebound;                   // A on Z, B on X
        uint8_t buttons;
    };
    const Case cases[] = {
        {"right Alt", {rightAlt}, {}, false, A},
        {"right Ctrl", {rightCtrl}, {}, false, B},
        {"left Ctrl", {leftCtrl}, {}, false, SELECT},
        {"left Alt", {leftAlt}, {}, false, START},
        {"all four", {leftCtrl, leftAlt, rightCtrl, rightAlt}, {}, false, A | B | SELECT | START},
        {"right Alt while left Alt is held", {leftAlt, rightAlt}, {}, false, A | START},
        {"left Alt let go, right Alt held", {leftAlt, rightAlt}, {leftAlt}, false, A},
        {"left Ctrl let go, right Ctrl held", {leftCtrl, rightCtrl}, {leftCtrl}, false, B},
        {"right Alt let go, left Alt held", {rightAlt, leftAlt}, {rightAlt}, false, START},
        {"right Alt and right Ctrl rebound away", {rightAlt, rightCtrl}, {}, true, 0},
        {"all four, A and B rebound away", {leftCtrl, leftAlt, rightCtrl, rightAlt}, {}, true, SELECT | START},
    };
    for (const Case& c : cases) {
        CDesktop<> desktop;
        ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes")) << c.name;
        if (c.rebound) {
            CKeyMap map;
            ASSERT_EQ(map.Bind(0, NES_KEY_A, 0x2C), CKeyMap::BindResult::Bound);  // Z
            ASSERT_EQ(map.Bind(0, NES_KEY_B, 0x2D), CKeyMap::BindResult::Bound);  // X
            desktop.app->Keyboard().SetKeyMap(map);
        }
        QWidget* view = desktop.frame.View();
        Qt::KeyboardModifiers held;
        for (const KeyCase& key : c.pressed) {
            QKeyEvent event(QEvent::KeyPress, key.qtKey, held, key.xKeyCode, 0, 0);
            QApplication::sendEvent(view, &event);
            held |= key.qtKey == Qt::Key_Alt ? Qt::AltModifier : Qt::ControlModifier;
        }
        for (const KeyCase& key : c.released) {
            QKeyEvent event(QEvent::KeyRelease, key.qtKey, held, key.xKeyCode, 0, 0);
            QApplication::sendEvent(view, &event);
        }
        LetReleasesSettle();
        desktop.frame.Input().KeyFilter()->EndFrame();
        desktop.app->Keyboard().Poll();
        EXPECT_EQ(ReadJoypadButtons(*desktop.app, 0), c.buttons) << c.name;
    }
}

TEST(KeyFilter, AltOpensTheMenusOnlyWhileNoGameRuns)
{
    CDesktop<> desktop;
    QWidget* view = desktop.frame.View();
    QTest::keyClick(view, Qt::Key_F, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), view);

    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    QTest::keyClick(view, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // A lone Alt press and release (Start) followed by Down leaves the menus alone.
    SendKey(view, QEvent::KeyPress, KEYS[3]);
    SendKey(view, QEvent::KeyRelease, KEYS[3]);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view) << QApplication::focusWidget()->metaObject()->className();
}

TEST(KeyFilter, LatchedKeysReachTheKeySourceOnlyWhenAFrameEnds)
{
    CDesktop<> desktop;
    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    CQtKeyFilter& filter = *desktop.frame.Input().KeyFilter();
    QWidget* view = desktop.frame.View();
    filter.SetLatched(true);

    SendKey(view, QEvent::KeyPress, KEYS[9]);  // Right
    EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0);
    filter.EndFrame();
    EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0x80);

    // A tap within one frame is down for the next frame, then up.
    SendKey(view, QEvent::KeyPress, KEYS[5]);  // right Alt
    SendKey(view, QEvent::KeyRelease, KEYS[5]);
    LetReleasesSettle();
    EXPECT_EQ(KeyState(desktop.keys, 0xB8), 0);
    filter.EndFrame();
    EXPECT_EQ(KeyState(desktop.keys, 0xB8), 0x80);
    filter.EndFrame();
    EXPECT_EQ(KeyState(desktop.keys, 0xB8), 0);

    // A release, and the loss of the focus, wait for the frame's end too.
    SendKey(view, QEvent::KeyRelease, KEYS[9]);
    SendKey(view, QEvent::KeyPress, KEYS[7]);  // Down
    LetReleasesSettle();
    EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0x80);
    filter.EndFrame();
    EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0);
    EXPECT_EQ(KeyState(desktop.keys, 0xD0), 0x80);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&desktop.frame, &deactivate);
    EXPECT_EQ(KeyState(desktop.keys, 0xD0), 0x80);
    filter.EndFrame();
    EXPECT_EQ(KeyState(desktop.keys, 0xD0), 0);

    // Leaving the latch hands the keys over at once.
    SendKey(view, QEvent::KeyPress, KEYS[6]);  // Up
    filter.SetLatched(false);
    EXPECT_EQ(KeyState(desktop.keys, 0xC8), 0x80);
}

// While nothing runs no frame ends to let a tap go: a key tapped then is down until the next
// batch of events, so that the waiting loop sees it (Escape quits while paused), and up after
// it, so that it cannot act once a game runs. Latched, only the program's own keys go through.
TEST(KeyFilter, AKeyTappedWhileNothingRunsIsLetGoWithTheNextEvents)
{
    struct Case {
        const char* name;
        bool powerOn;
        bool paused;
        bool latched;
    };
    const Case cases[] = {
        {"no game", false, false, false},
        {"paused", true, true, false},
        {"paused while recording", true, true, true},
    };
    for (const Case& c : cases) {
        CDesktop<> desktop;
        if (c.powerOn) {
            ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes")) << c.name;
        }
        desktop.app->SetPaused(c.paused);
        CQtKeyFilter& filter = *desktop.frame.Input().KeyFilter();
        filter.SetLatched(c.latched);
        for (const KeyCase& key : {KEYS[0], KEYS[9]}) {  // Escape, Right
            SendKey(desktop.frame.View(), QEvent::KeyPress, key);
            SendKey(desktop.frame.View(), QEvent::KeyRelease, key);
        }
        EXPECT_EQ(KeyState(desktop.keys, 0x01), 0x80) << c.name;
        EXPECT_EQ(KeyState(desktop.keys, 0xCD), c.latched ? 0 : 0x80) << c.name;
        QCoreApplication::processEvents();
        filter.EndFrame();
        EXPECT_EQ(KeyState(desktop.keys, 0x01), 0) << c.name;
        EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0) << c.name;
    }
}

// Holding a key is one press: the release and press pairs of the keyboard's auto-repeat, marked
// as such or not, never let the key go, even when a frame ends between the two halves.
TEST(KeyFilter, AutoRepeatNeverLetsAHeldKeyGo)
{
    struct Case {
        const char* name;
        bool latched;
        bool marked;  // the platform marks the events as auto-repeated
    };
    const Case cases[] = {
        {"marked", false, true},
        {"unmarked", false, false},
        {"marked, latched", true, true},
        {"unmarked, latched", true, false},
    };
    for (const Case& c : cases) {
        CDesktop<> desktop;
        ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes")) << c.name;
        CQtKeyFilter& filter = *desktop.frame.Input().KeyFilter();
        QWidget* view = desktop.frame.View();
        filter.SetLatched(c.latched);
        SendKey(view, QEvent::KeyPress, KEYS[9]);  // Right
        filter.EndFrame();
        ASSERT_EQ(KeyState(desktop.keys, 0xCD), 0x80) << c.name;
        for (int repeat = 0; repeat < 3; ++repeat) {
            SendKey(view, QEvent::KeyRelease, KEYS[9], c.marked);
            EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0x80) << c.name << ", repeat " << repeat;
            filter.EndFrame();
            EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0x80) << c.name << ", repeat " << repeat;
            SendKey(view, QEvent::KeyPress, KEYS[9], c.marked);
            filter.EndFrame();
            LetReleasesSettle();
            EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0x80) << c.name << ", repeat " << repeat;
        }
        // The key let go for real is up once no press follows.
        SendKey(view, QEvent::KeyRelease, KEYS[9]);
        LetReleasesSettle();
        filter.EndFrame();
        EXPECT_EQ(KeyState(desktop.keys, 0xCD), 0) << c.name;
    }
}

TEST(KeyFilter, TabHoldsFastForwardUntilReleasedOrTheFocusIsLost)
{
    CDesktop<> desktop;
    QSignalSpy held(desktop.frame.Input().KeyFilter(), &CQtKeyFilter::FastForwardHeld);
    QWidget* view = desktop.frame.View();
    const KeyCase tab{"Tab", 23, Qt::Key_Tab, 0x0F};
    SendKey(view, QEvent::KeyPress, tab);
    SendKey(view, QEvent::KeyPress, tab, true);
    SendKey(view, QEvent::KeyRelease, tab, true);
    SendKey(view, QEvent::KeyRelease, tab);
    SendKey(view, QEvent::KeyPress, tab);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&desktop.frame, &deactivate);
    ASSERT_EQ(held.count(), 4);
    const bool expected[] = {true, false, true, false};
    for (int i = 0; i < held.count(); ++i) {
        EXPECT_EQ(held.at(i).at(0).toBool(), expected[i]) << i;
    }
    EXPECT_EQ(KeyState(desktop.keys, 0x0F), 0) << "Tab is no game key";
}

}  // namespace
