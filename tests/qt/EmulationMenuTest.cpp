#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "CVirtualPad.h"
#include "DesktopFixture.h"
#include "platform/CSurface.h"
#include "qt/CInputDialog.h"
#include "qt/CKeyCaptureButton.h"
#include "qt/CQtKeyFilter.h"
#include "state/Fnv1a.h"
#include "support/HeadlessRun.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/ScratchDir.h"

namespace {

uint64_t HashFrame(const CSurface& surface)
{
    uint64_t hash = FNV1A_OFFSET;
    for (int32_t y = 0; y < surface.Height(); ++y) {
        hash = Fnv1a64({surface.Pixels() + y * surface.Pitch(), static_cast<size_t>(surface.Width())}, hash);
    }
    return hash;
}

// The Qt display device that also tells the test about each present: the machine's frame
// count and the picture's hash, kept in order, and a step of the test's script.
class CWatchedDisplay : public CQtDisplayDevice {
public:
    using CQtDisplayDevice::CQtDisplayDevice;

    const CNesApp* m_pApp = nullptr;
    std::vector<std::pair<int64_t, uint64_t>> m_frames;
    std::function<void(int64_t)> m_onFrame;

protected:
    void OnPresented(const CSurface& primary) override
    {
        m_frames.emplace_back(m_pApp->Frames(), HashFrame(primary));
        CQtDisplayDevice::OnPresented(primary);
        if (m_onFrame) {
            m_onFrame(m_pApp->Frames());
        }
    }
};

struct CWatchedDesktop : CDesktop<CWatchedDisplay> {
    CWatchedDesktop() { display.m_pApp = app.get(); }

    // Runs the main loop; at the present of each frame a step may be due. A step runs as the
    // user's actions do, among the events the loop takes, and before the next instruction: the
    // machine holds still from the present until the step has run.
    void RunSteps(std::vector<std::pair<int64_t, std::function<void()>>> steps)
    {
        size_t next = 0;
        display.m_onFrame = [&](int64_t frame) {
            if (next < steps.size() && steps[next].first == frame) {
                app->SetPaused(true);
                QTimer::singleShot(0, [&, step = steps[next++].second] {
                    app->SetPaused(false);
                    step();
                });
            }
        };
        app->Run();
        display.m_onFrame = nullptr;
    }
    QString StatusMessage() { return frame.statusBar()->currentMessage(); }
    QString MessagePane()
    {
        return frame.statusBar()->findChildren<QLabel*>().constFirst()->text();
    }
    void Command(int id) { frame.CommandAction(id)->trigger(); }
};

// Frames, instructions and processor time, to tell a machine that holds still and waits from
// one that runs or spins.
struct Progress {
    int64_t frames;
    uint64_t instructions;
    std::clock_t cpu;
    std::chrono::steady_clock::time_point wall;

    static Progress Of(const CWatchedDesktop& desktop)
    {
        return {desktop.shell.Statistics().Frames(), desktop.app->Instructions(), std::clock(),
                std::chrono::steady_clock::now()};
    }
};

TEST(EmulationMenu, PauseAndAnOpenMenuHoldTheMachineStillWhileItsLoopWaits)
{
    struct Case {
        const char* name;
        std::function<void(CWatchedDesktop&)> hold;
        std::function<void(CWatchedDesktop&)> release;
        const char* pane;  // the message pane while held
    };
    QMenu* menu = nullptr;
    const Case cases[] = {
        {"Pause key", [](CWatchedDesktop& d) { QTest::keyClick(d.frame.View(), Qt::Key_Pause); },
         [](CWatchedDesktop& d) { QTest::keyClick(d.frame.View(), Qt::Key_Pause); }, "Paused"},
        {"open menu",
         [&menu](CWatchedDesktop& d) {
             menu = d.frame.menuBar()->actions().at(3)->menu();
             menu->popup(d.frame.mapToGlobal(QPoint(20, 20)));
         },
         [&menu](CWatchedDesktop&) { menu->hide(); }, "Ready"},
    };
    for (const Case& c : cases) {
        CWatchedDesktop desktop;
        ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
        Progress held{};
        Progress before{};
        Progress after{};
        QTimer::singleShot(100, [&] {
            c.hold(desktop);
            EXPECT_TRUE(desktop.app->IsPaused()) << c.name;
            EXPECT_EQ(desktop.MessagePane(), c.pane) << c.name;
            held = Progress::Of(desktop);
        });
        QTimer::singleShot(400, [&] {
            before = Progress::Of(desktop);
            c.release(desktop);
            EXPECT_FALSE(desktop.app->IsPaused()) << c.name;
            EXPECT_EQ(desktop.MessagePane(), "Ready") << c.name;
        });
        QTimer::singleShot(600, [&] {
            after = Progress::Of(desktop);
            desktop.shell.PostQuit(0);
        });
        desktop.app->Run();
        EXPECT_EQ(before.frames, held.frames) << c.name;
        EXPECT_EQ(before.instructions, held.instructions) << c.name;
        // Waiting for events, the loop takes little of the processor; spinning, all of it.
        const double wall = std::chrono::duration<double>(before.wall - held.wall).count();
        EXPECT_LT(double(before.cpu - held.cpu) / CLOCKS_PER_SEC, wall / 2) << c.name;
        EXPECT_GT(after.frames, before.frames + 3) << c.name << ": let go, the game runs on";
    }
}

TEST(EmulationMenu, ResetPowersOnAgainFromTheSameImage)
{
    CWatchedDesktop desktop;
    desktop.shell.SetPacing(false);
    desktop.Command(CMainFrame::ID_EMULATION_RESET);
    EXPECT_EQ(desktop.StatusMessage(), "Cannot reset: no game is running");
    // Nor is there anything to pause.
    desktop.Command(CMainFrame::ID_EMULATION_PAUSE);
    EXPECT_EQ(desktop.StatusMessage(), "Cannot pause: no game is running");
    EXPECT_FALSE(desktop.frame.Emulation().IsPaused());
    EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_PAUSE)->isChecked());
    desktop.frame.statusBar()->clearMessage();
    EXPECT_EQ(desktop.MessagePane(), "Ready");
    ASSERT_TRUE(desktop.app->PowerOn(DEMO_ROM));
    desktop.RunSteps({
        {10, [&] {
             desktop.Command(CMainFrame::ID_EMULATION_RESET);
             EXPECT_EQ(desktop.app->Frames(), 0);
             EXPECT_EQ(desktop.StatusMessage(), "Reset");
         }},
        {10, [&] { desktop.shell.PostQuit(0); }},
    });
    const auto& frames = desktop.display.m_frames;
    ASSERT_EQ(frames.size(), 20u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(frames[i].first, static_cast<int64_t>(i + 1));
        EXPECT_EQ(frames[i + 10].first, static_cast<int64_t>(i + 1));
        EXPECT_EQ(frames[i + 10].second, frames[i].second) << "frame " << i + 1 << " again as after the power-on";
    }
}

TEST(EmulationMenu, StatesAreKeptPerCartridgeInTheChosenSlotAndEachOutcomeIsShown)
{
    ScratchDir dir;
    qputenv("XDG_DATA_HOME", dir.File("data").c_str());
    CWatchedDesktop desktop;
    desktop.shell.SetPacing(false);
    desktop.Command(CMainFrame::ID_EMULATION_SAVE_STATE);
    EXPECT_EQ(desktop.StatusMessage(), "Cannot save the state in slot 1: no game is running");
    ASSERT_TRUE(desktop.app->PowerOn(DEMO_ROM));
    const uint64_t cartridge = desktop.app->CartridgeHash();
    const std::string slot3 = CEmulationCommands::StateSlotPath(cartridge, 3).toStdString();
    EXPECT_EQ(slot3.rfind(dir.File("data") + "/", 0), 0u) << slot3;
    EXPECT_NE(slot3.find("/states/"), std::string::npos) << slot3;

    std::vector<uint8_t> saved;
    desktop.RunSteps({
        {20, [&] {
             desktop.Command(CMainFrame::ID_EMULATION_SLOT_1 + 2);
             EXPECT_EQ(desktop.frame.Emulation().StateSlot(), 3);
             QTest::keyClick(desktop.frame.View(), Qt::Key_F5);
             EXPECT_EQ(desktop.StatusMessage(), "State saved in slot 3");
             const std::string bytes = ReadAll(slot3);
             saved.assign(bytes.begin(), bytes.end());
             EXPECT_EQ(saved, desktop.app->SaveState());
         }},
        {40, [&] {
             QTest::keyClick(desktop.frame.View(), Qt::Key_F7);
             EXPECT_EQ(desktop.StatusMessage(), "State loaded from slot 3");
             EXPECT_EQ(desktop.app->Frames(), 20);
             EXPECT_EQ(desktop.app->SaveState(), saved);
         }},
        {30, [&] {
             desktop.Command(CMainFrame::ID_EMULATION_SLOT_1 + 4);
             desktop.Command(CMainFrame::ID_EMULATION_LOAD_STATE);
             EXPECT_EQ(desktop.StatusMessage(), "Cannot load the state from slot 5: the slot is empty");
             std::string damaged(saved.begin(), saved.end());
             damaged[5000] ^= 1;
             std::ofstream(CEmulationCommands::StateSlotPath(cartridge, 5).toStdString(), std::ios::binary) << damaged;
             const std::vector<uint8_t> before = desktop.app->SaveState();
             desktop.Command(CMainFrame::ID_EMULATION_LOAD_STATE);
             EXPECT_EQ(desktop.StatusMessage(), "Cannot load the state from slot 5: the file is damaged");
             EXPECT_EQ(desktop.app->SaveState(), before);
             // A data folder that cannot be made.
             qputenv("XDG_DATA_HOME", dir.Write("file", "").append("/data").c_str());
             desktop.Command(CMainFrame::ID_EMULATION_SAVE_STATE);
             EXPECT_EQ(desktop.StatusMessage().toStdString().rfind("Cannot save the state in slot 5: cannot create the folder " +
                                                                   dir.File("file/data"), 0),
                       0u)
                 << desktop.StatusMessage().toStdString();
             desktop.shell.PostQuit(0);
         }},
    });
    qunsetenv("XDG_DATA_HOME");
}

TEST(EmulationMenu, HoldingTabRunsTheGameUnpaced)
{
    CWatchedDesktop desktop;
    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    QWidget* view = desktop.frame.View();
    Progress pressed{};
    Progress released{};
    Progress end{};
    QTimer::singleShot(100, [&] {
        QTest::keyPress(view, Qt::Key_Tab);
        EXPECT_TRUE(desktop.shell.IsFastForward());
        EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_FAST_FORWARD)->isChecked());
        EXPECT_EQ(desktop.MessagePane(), "Fast-forward");
        pressed = Progress::Of(desktop);
    });
    QTimer::singleShot(300, [&] {
        QTest::keyRelease(view, Qt::Key_Tab);
        EXPECT_FALSE(desktop.shell.IsFastForward());
        EXPECT_EQ(desktop.MessagePane(), "Ready");
        released = Progress::Of(desktop);
    });
    QTimer::singleShot(500, [&] {
        end = Progress::Of(desktop);
        desktop.shell.PostQuit(0);
    });
    desktop.app->Run();
    EXPECT_EQ(QApplication::focusWidget(), view) << "Tab moved no focus";
    auto paced = [](const Progress& from, const Progress& to) {
        return std::chrono::duration<double>(to.wall - from.wall).count() * CFramePacer::FRAMES_PER_SECOND + 2;
    };
    EXPECT_GT(released.frames - pressed.frames, paced(pressed, released));
    EXPECT_LE(end.frames - released.frames, paced(released, end));
}

// An X key event of the window, as the platform would queue it.
void PostKey(QWidget* view, QEvent::Type type, int qtKey, quint32 xKeyCode)
{
    QCoreApplication::postEvent(view, new QKeyEvent(type, qtKey, Qt::NoModifier, xKeyCode, 0, 0));
}

TEST(EmulationMenu, ARecordingReplaysHeadlessFrameForFrame)
{
    struct Case {
        const char* name;
        bool fromPowerOn;  // a reset while recording starts the script at the power-on
        bool onPad;        // played on a game controller instead of the keyboard
        int runAhead;      // frames: the pictures shown are then the frames ahead
    };
    for (const Case& c : {Case{"from a state", false, false, 0}, Case{"from the power-on", true, false, 0},
                          Case{"on a pad", false, true, 0}, Case{"with run-ahead", false, false, 2}}) {
        ScratchDir dir;
        const std::string script = dir.File("run.txt");
        CWatchedDesktop desktop;
        desktop.shell.SetPacing(false);
        desktop.Command(CMainFrame::ID_EMULATION_RUN_AHEAD_OFF + c.runAhead);
        ASSERT_EQ(desktop.app->Timeline().RunAhead(), c.runAhead);
        ASSERT_TRUE(desktop.app->PowerOn(DEMO_ROM));
        QWidget* view = desktop.frame.View();
        CVirtualPad pad;
        ASSERT_TRUE(pad.IsPlugged());
        size_t firstRecorded = 0;
        int64_t lastRecorded = 0;
        struct Button {
            int qtKey;
            quint32 xKeyCode;
            SDL_GameControllerButton pad;
        };
        const Button right{Qt::Key_Right, 114, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
        const Button left{Qt::Key_Left, 113, SDL_CONTROLLER_BUTTON_DPAD_LEFT};
        const Button down{Qt::Key_Down, 116, SDL_CONTROLLER_BUTTON_DPAD_DOWN};
        const Button start{Qt::Key_Alt, 64, SDL_CONTROLLER_BUTTON_START};
        const Button a{Qt::Key_AltGr, 108, SDL_CONTROLLER_BUTTON_B};
        auto set = [&](const Button& button, bool held) {
            if (c.onPad) {
                // Read at once, as the event pump after a user's action would.
                pad.Press(button.pad, held);
                desktop.frame.Input().PollGamepads();
            } else {
                PostKey(view, held ? QEvent::KeyPress : QEvent::KeyRelease, button.qtKey, button.xKeyCode);
            }
        };
        auto press = [&](const Button& button) { return [&, button] { set(button, true); }; };
        auto release = [&](const Button& button) { return [&, button] { set(button, false); }; };
        const int64_t shift = c.fromPowerOn ? 0 : 10;
        std::vector<std::pair<int64_t, std::function<void()>>> steps{
            {5, press(right)},
            {12, [&] {
                 WhenModalOpens([&](QWidget* modal) {
                     auto* dialog = qobject_cast<QFileDialog*>(modal);
                     ASSERT_NE(dialog, nullptr);
                     dialog->selectFile(QString::fromStdString(script));
                     QMetaObject::invokeMethod(dialog, "accept");
                 });
                 desktop.Command(CMainFrame::ID_EMULATION_RECORD);
                 EXPECT_EQ(desktop.MessagePane(), "Recording");
                 // The pads read while the window has the focus, which the chooser took.
                 desktop.frame.activateWindow();
                 EXPECT_TRUE(QTest::qWaitForWindowActive(&desktop.frame));
                 if (c.fromPowerOn) {
                     desktop.Command(CMainFrame::ID_EMULATION_RESET);
                 }
                 firstRecorded = desktop.display.m_frames.size();
             }},
            // Start taps on the title screen, then walks, jumps and stops, buttons changing
            // between presents.
            {30 + shift, press(start)},
            {31 + shift, release(start)},
            {60 + shift, [&] {
                 set(a, true);
                 if (!c.onPad) {
                     set(a, false);
                 }
             }},
            {61 + shift, release(a)},
            {80 + shift, press(down)},
            {100 + shift, release(right)},
            {101 + shift, press(left)},
            {130 + shift, [&] {
                 set(left, false);
                 set(down, false);
             }},
            {150 + shift, [&] {
                 lastRecorded = desktop.app->Frames();
                 desktop.Command(CMainFrame::ID_EMULATION_STOP_RECORDING);
                 EXPECT_EQ(desktop.StatusMessage().toStdString(), "Recording saved in " + script);
                 desktop.shell.PostQuit(0);
             }},
        };
        desktop.RunSteps(steps);
        const auto& frames = desktop.display.m_frames;
        ASSERT_LT(firstRecorded, frames.size()) << c.name;
        const std::string text = ReadAll(script);
        EXPECT_EQ(text.rfind("# velocanth input recording", 0), 0u) << c.name << "\n" << text;
        EXPECT_NE(text.find(" Start"), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(std::filesystem::exists(script + ".state"), !c.fromPowerOn) << c.name;

        const std::string state = c.fromPowerOn ? "" : " --load-state " + script + ".state";
        const RunResult replay = RunHeadless(dir, std::string(DEMO_ROM) + state + " --input " + script + " --frames " +
                                                      std::to_string(lastRecorded) + " --dump-frames " +
                                                      dir.File("replay.raw"));
        ASSERT_EQ(replay.status, 0) << c.name << ": " << replay.err;
        const std::string dump = ReadAll(dir.File("replay.raw"));
        const size_t replayedFrames = dump.size() / 76800;
        ASSERT_EQ(replayedFrames, frames.size() - firstRecorded) << c.name;
        // With run-ahead, frame N showed the frame N + runAhead that the buttons of frame N would
        // lead to: the replay's frame N + runAhead wherever the buttons held still until then.
        std::set<int64_t> changes;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line[0] != '#') {
                changes.insert(std::stoll(line));
            }
        }
        size_t compared = 0;
        for (size_t i = firstRecorded; i < frames.size(); ++i) {
            const size_t replayed = i - firstRecorded + static_cast<size_t>(c.runAhead);
            const int64_t frame = frames[i].first;
            const auto change = changes.lower_bound(frame);
            if (replayed >= replayedFrames || (change != changes.end() && *change < frame + c.runAhead)) {
                continue;
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(dump.data()) + replayed * 76800;
            ASSERT_EQ(Fnv1a64({bytes, 76800}), frames[i].second) << c.name << ": frame " << frame;
            ++compared;
        }
        EXPECT_GT(compared, (frames.size() - firstRecorded) / 2) << c.name;
    }
}

}  // namespace

namespace {

TEST(EmulationMenu, ARecordingIsSavedWhenACartridgeIsOpenedAndWhenTheProgramEnds)
{
    ScratchDir dir;
    for (bool byOpening : {true, false}) {
        const std::string script = dir.File(byOpening ? "opened.txt" : "ended.txt");
        {
            CWatchedDesktop desktop;
            ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
            WhenModalOpens([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                dialog->selectFile(QString::fromStdString(script));
                QMetaObject::invokeMethod(dialog, "accept");
            });
            desktop.Command(CMainFrame::ID_EMULATION_RECORD);
            ASSERT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_RECORD)->isEnabled());
            if (byOpening) {
                // Even a cancelled chooser ends the recording.
                WhenModalOpens([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
                desktop.Command(CMainFrame::ID_FILE_OPEN);
                EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_RECORD)->isEnabled());
                EXPECT_EQ(desktop.StatusMessage().toStdString(), "Recording saved in " + script);
            }
        }
        EXPECT_EQ(ReadAll(script).rfind("# velocanth input recording, frames 0 to 0", 0), 0u) << script;
        EXPECT_TRUE(std::filesystem::exists(script + ".state")) << script;
    }
}

}  // namespace

namespace {

// While paused, Escape quits at once, and F1 writes the picture on screen, the one the
// headless runner's screenshot of the same frame holds, and says so.
TEST(EmulationMenu, EscapeAndF1ActWhilePaused)
{
    struct Case {
        const char* name;
        MachineKind machine;
        int qtKey;
        quint32 xKeyCode;
    };
    const Case cases[] = {
        {"Escape", MachineKind::Classic, Qt::Key_Escape, 9},
        {"F1", MachineKind::Classic, Qt::Key_F1, 67},
        {"F1, accurate", MachineKind::Accurate, Qt::Key_F1, 67},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ScopedWorkingDirectory here(dir.File(""));
        CWatchedDesktop desktop;
        desktop.shell.SetPacing(false);
        desktop.app->SetMachine(c.machine);
        ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes")) << c.name;
        QWidget* view = desktop.frame.View();
        desktop.RunSteps({
            {5, [&] {
                 QTest::keyClick(view, Qt::Key_Pause);
                 PostKey(view, QEvent::KeyPress, c.qtKey, c.xKeyCode);
                 PostKey(view, QEvent::KeyRelease, c.qtKey, c.xKeyCode);
                 // Let go on, and ended, should the key have done nothing.
                 QTimer::singleShot(300, &desktop.frame, [&] {
                     EXPECT_TRUE(desktop.app->IsPaused()) << c.name;
                     QTest::keyClick(view, Qt::Key_Pause);
                 });
             }},
            {20, [&] { desktop.shell.PostQuit(0); }},
        });
        if (c.qtKey == Qt::Key_Escape) {
            EXPECT_EQ(desktop.app->Frames(), 5) << c.name << ": it quit while paused";
            continue;
        }
        // The message hides the pane that said Paused: it says so itself.
        EXPECT_EQ(desktop.StatusMessage().toStdString(), "Paused. Screenshot saved in " + dir.File("screenshot.bmp"))
            << c.name;
        const RunResult headless = RunHeadless(dir, std::string(FIXTURE_DIR "/gui_solid.nes --frames 5 --machine ") +
                                                        std::string(MachineName(c.machine)) + " --screenshot " +
                                                        dir.File("headless.bmp"));
        ASSERT_EQ(headless.status, 0) << c.name << ": " << headless.err;
        const std::string shot = ReadAll(dir.File("screenshot.bmp"));
        EXPECT_FALSE(shot.empty()) << c.name;
        EXPECT_TRUE(shot == ReadAll(dir.File("headless.bmp"))) << c.name;
    }
}

// Opening a cartridge, or Reset, while paused lets the new game run.
TEST(EmulationMenu, OpeningACartridgeOrResettingEndsThePause)
{
    struct Case {
        const char* name;
        std::function<void(CWatchedDesktop&)> act;
    };
    const Case cases[] = {
        {"open", [](CWatchedDesktop& d) { EXPECT_TRUE(d.frame.OpenRom(DEMO_ROM)); }},
        {"reset", [](CWatchedDesktop& d) { d.Command(CMainFrame::ID_EMULATION_RESET); }},
    };
    for (const Case& c : cases) {
        CWatchedDesktop desktop;
        desktop.shell.SetPacing(false);
        ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
        desktop.RunSteps({
            {5, [&] {
                 desktop.Command(CMainFrame::ID_EMULATION_PAUSE);
                 ASSERT_TRUE(desktop.app->IsPaused()) << c.name;
                 c.act(desktop);
                 EXPECT_FALSE(desktop.app->IsPaused()) << c.name;
                 EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_PAUSE)->isChecked()) << c.name;
                 EXPECT_EQ(desktop.MessagePane(), "Ready") << c.name;
             }},
            {3, [&] { desktop.shell.PostQuit(0); }},
        });
        EXPECT_EQ(desktop.app->Frames(), 3) << c.name << ": the game ran after it";
    }
}

// States live in velocanth/states of the data folder; those an earlier version kept in
// velocanth/velocanth/states move there once, a state already in the new folder kept.
TEST(EmulationMenu, StatesMoveFromTheOldFolderToTheDocumentedOne)
{
    ScratchDir dir;
    qputenv("XDG_DATA_HOME", dir.File("data").c_str());
    const std::filesystem::path oldStates = dir.File("data/velocanth/velocanth/states");
    const std::filesystem::path states = dir.File("data/velocanth/states");
    std::filesystem::create_directories(oldStates / "00000000000000aa");
    std::filesystem::create_directories(oldStates / "00000000000000bb");
    std::filesystem::create_directories(states / "00000000000000bb");
    std::ofstream(oldStates / "00000000000000aa/slot1.state") << "old a1";
    std::ofstream(oldStates / "00000000000000bb/slot1.state") << "old b1";
    std::ofstream(oldStates / "00000000000000bb/slot2.state") << "old b2";
    std::ofstream(states / "00000000000000bb/slot2.state") << "new b2";
    {
        CWatchedDesktop desktop;
        EXPECT_EQ(CEmulationCommands::StateSlotPath(0xaa, 1).toStdString(),
                  (states / "00000000000000aa/slot1.state").string());
    }
    EXPECT_EQ(ReadAll(states / "00000000000000aa/slot1.state"), "old a1");
    EXPECT_EQ(ReadAll(states / "00000000000000bb/slot1.state"), "old b1");
    EXPECT_EQ(ReadAll(states / "00000000000000bb/slot2.state"), "new b2");
    EXPECT_FALSE(std::filesystem::exists(oldStates / "00000000000000aa"));
    EXPECT_TRUE(std::filesystem::exists(oldStates / "00000000000000bb/slot2.state")) << "the older copy is left";
    qunsetenv("XDG_DATA_HOME");
}

// The machine's own notices reach the status bar: the CPU stopping on an undefined opcode (as
// the headless runner tells it) and F1's screenshot.
TEST(EmulationMenu, AStopAndAScreenshotAreToldInTheStatusBar)
{
    ScratchDir dir;
    const RunResult headless = RunHeadless(dir, FIXTURE_DIR "/undefined_opcode.nes");
    ASSERT_EQ(headless.status, 3) << headless.err;
    {
        CWatchedDesktop stopped;
        ASSERT_TRUE(stopped.app->PowerOn(FIXTURE_DIR "/undefined_opcode.nes"));
        QTimer::singleShot(300, [&] { stopped.shell.PostQuit(0); });
        stopped.app->Run();
        EXPECT_FALSE(stopped.app->IsRunning());
        const std::string told = stopped.StatusMessage().toStdString();
        EXPECT_EQ(told.rfind("Stopped: ", 0), 0u) << told;
        EXPECT_EQ(headless.err.rfind("stopped: " + told.substr(9) + " after", 0), 0u) << told << " / " << headless.err;
    }

    ScopedWorkingDirectory here(dir.File(""));
    CWatchedDesktop desktop;
    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    QWidget* view = desktop.frame.View();
    desktop.RunSteps({
        {3, [&] { PostKey(view, QEvent::KeyPress, Qt::Key_F1, 67); }},
        {5, [&] {
             PostKey(view, QEvent::KeyRelease, Qt::Key_F1, 67);
             desktop.shell.PostQuit(0);
         }},
    });
    EXPECT_EQ(desktop.StatusMessage().toStdString(), "Screenshot saved in " + dir.File("screenshot.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("screenshot.bmp")));
}

TEST(EmulationMenu, TheMachineChosenIsKeptAndPowersTheRunningCartridgeOnAgain)
{
    CWatchedDesktop desktop;
    desktop.shell.SetPacing(false);
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_MACHINE_CLASSIC)->isChecked());
    ASSERT_TRUE(desktop.frame.OpenRom(QStringLiteral(DEMO_ROM)));
    desktop.RunSteps({
        {5, [&] {
             desktop.Command(CMainFrame::ID_EMULATION_MACHINE_ACCURATE);
             EXPECT_EQ(desktop.app->Machine(), MachineKind::Accurate);
             EXPECT_EQ(desktop.app->Frames(), 0);
             EXPECT_EQ(desktop.StatusMessage(), "Machine: accurate; the cartridge was powered on again");
         }},
        {3, [&] {
             // The accurate machine's Reset keeps its frames counting.
             desktop.Command(CMainFrame::ID_EMULATION_RESET);
             EXPECT_EQ(desktop.app->Machine(), MachineKind::Accurate);
             EXPECT_EQ(desktop.app->Frames(), 3);
         }},
        {4, [&] { desktop.shell.PostQuit(0); }},
    });
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_MACHINE_ACCURATE)->isChecked());
    EXPECT_EQ(desktop.settings.Machine(), MachineKind::Accurate);
    const auto& frames = desktop.display.m_frames;
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[5].first, 1) << "the accurate machine counts its frames from its power-on";
    // Choosing the machine that runs changes nothing.
    desktop.Command(CMainFrame::ID_EMULATION_MACHINE_ACCURATE);
    EXPECT_EQ(desktop.StatusMessage(), "Machine: accurate");
    EXPECT_EQ(desktop.app->Frames(), 4);
}

}  // namespace

namespace {

void SendBackspace(QWidget* view, QEvent::Type type)
{
    QKeyEvent event(type, Qt::Key_Backspace, Qt::NoModifier, 22, 0, 0);
    QApplication::sendEvent(view, &event);
}

TEST(EmulationMenu, HoldingTheRewindKeyRewindsAndEndsARecordingUnlessRewindIsOff)
{
    ScratchDir dir;
    const std::string script = dir.File("rewound.txt");
    CWatchedDesktop desktop;
    ASSERT_TRUE(desktop.app->Timeline().IsRewindEnabled()) << "on by default";
    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    WhenModalOpens([&](QWidget* modal) {
        qobject_cast<QFileDialog*>(modal)->selectFile(QString::fromStdString(script));
        QMetaObject::invokeMethod(modal, "accept");
    });
    desktop.Command(CMainFrame::ID_EMULATION_RECORD);
    desktop.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&desktop.frame));

    QWidget* view = desktop.frame.View();
    SendBackspace(view, QEvent::KeyPress);
    EXPECT_TRUE(desktop.app->Timeline().IsRewinding());
    EXPECT_EQ(desktop.MessagePane(), "Rewinding");
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_REWIND)->isChecked());
    EXPECT_EQ(desktop.StatusMessage().toStdString(), "The rewind ended the recording; it is saved in " + script);
    EXPECT_TRUE(std::filesystem::exists(script));
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_RECORD)->isEnabled());
    SendBackspace(view, QEvent::KeyRelease);
    EXPECT_FALSE(desktop.app->Timeline().IsRewinding());
    EXPECT_EQ(desktop.MessagePane(), "Ready");

    desktop.Command(CMainFrame::ID_EMULATION_REWIND_ENABLED);
    EXPECT_FALSE(desktop.app->Timeline().IsRewindEnabled());
    EXPECT_FALSE(desktop.settings.RewindOn()) << "remembered";
    SendBackspace(view, QEvent::KeyPress);
    EXPECT_FALSE(desktop.app->Timeline().IsRewinding());
    EXPECT_EQ(desktop.StatusMessage(), "Cannot rewind: rewind is off (Emulation > Rewind Enabled)");
    SendBackspace(view, QEvent::KeyRelease);
}

TEST(EmulationMenu, RunAheadIsChosenInItsMenuAndRemembered)
{
    ScratchDir dir;
    const QString settings = QString::fromStdString(dir.File("velocanth.ini"));
    {
        CDesktop<> desktop(settings);
        EXPECT_EQ(desktop.app->Timeline().RunAhead(), 0) << "off by default";
        desktop.frame.CommandAction(CMainFrame::ID_EMULATION_RUN_AHEAD_OFF + 2)->trigger();
        EXPECT_EQ(desktop.app->Timeline().RunAhead(), 2);
    }
    CDesktop<> desktop(settings);
    EXPECT_EQ(desktop.app->Timeline().RunAhead(), 2);
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_RUN_AHEAD_OFF + 2)->isChecked());
    EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_EMULATION_RUN_AHEAD_OFF)->isChecked());
}

}  // namespace

namespace {

TEST(EmulationMenu, ATurboKeyPressesItsButtonInStepWithTheFramesAndIsKept)
{
    CWatchedDesktop desktop;
    desktop.shell.SetPacing(false);
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<CInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->TurboKeyBox(0, 0), Qt::LeftButton);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, 52, 0, 0);
        QApplication::sendEvent(dialog->TurboKeyBox(0, 0), &press);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    desktop.Command(CMainFrame::ID_VIEW_INPUT_SETTINGS);
    EXPECT_EQ(desktop.settings.TurboKeyCodes(0), (CSettings::TurboKeys{0x2C, 0})) << "Z, kept";
    desktop.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&desktop.frame));
    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));

    // After the present of each frame, the buttons the next frame runs with, from the first
    // present that found Z down (it reaches the key source among the events after frame 10).
    std::string pattern;
    std::string expected;
    bool zDown = false;
    std::vector<std::pair<int64_t, std::function<void()>>> steps{
        {10, [&] { PostKey(desktop.frame.View(), QEvent::KeyPress, Qt::Key_Z, 52); }}};
    for (int64_t frame = 11; frame <= 40; ++frame) {
        steps.emplace_back(frame, [&, frame] {
            if (zDown) {
                pattern += desktop.app->Joypad(0).Buttons() == 0x01 ? '#' : '.';
                // 15 presses a second: down in the first half of every four frames from frame 0.
                expected += (frame + 1) % 4 < 2 ? '#' : '.';
            }
            uint8_t keys[256];
            desktop.keys.GetState(keys);
            zDown = (keys[0x2C] & 0x80) != 0;
            if (frame == 40) {
                desktop.shell.PostQuit(0);
            }
        });
    }
    desktop.RunSteps(steps);
    EXPECT_GE(pattern.size(), 20u);
    EXPECT_EQ(pattern, expected);
}

}  // namespace
