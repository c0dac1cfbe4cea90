#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUrl>
#include <vector>

#include "DesktopFixture.h"
#include "qt/CAboutBox.h"

namespace {

struct MenuItem {
    const char* menu;
    const char* text;  // empty for a separator
    int id;
    bool enabled;
    const char* prompt;
};

const std::vector<MenuItem> MENU_ITEMS = {
    {"&File", "&Open", CMainFrame::ID_FILE_OPEN, true, "Open ROM File"},
    {"&File", "E&xit", CMainFrame::ID_APP_EXIT, true, "Quit the application; prompts to save documents"},
    {"&Edit", "&Undo\tCtrl+Z", CMainFrame::ID_EDIT_UNDO, false, "Undo the last action"},
    {"&Edit", "", 0, true, ""},
    {"&Edit", "Cu&t\tCtrl+X", CMainFrame::ID_EDIT_CUT, false, "Cut the selection and put it on the Clipboard"},
    {"&Edit", "&Copy\tCtrl+C", CMainFrame::ID_EDIT_COPY, false, "Copy the selection and put it on the Clipboard"},
    {"&Edit", "&Paste\tCtrl+V", CMainFrame::ID_EDIT_PASTE, false, "Insert Clipboard contents"},
    {"&View", "&Status Bar", CMainFrame::ID_VIEW_STATUS_BAR, true, "Show or hide the status bar"},
    {"&View", "Show &Frame Rate", CMainFrame::ID_VIEW_FRAME_RATE, true, "Show the measured frames per second"},
    {"&View", "", 0, true, ""},
    {"&View", "&Integer Scaling", CMainFrame::ID_VIEW_INTEGER_SCALING, true, "Scale the picture by whole numbers only"},
    {"&View", "&8:7 Pixel Aspect", CMainFrame::ID_VIEW_PIXEL_ASPECT, true,
     "Show pixels 8/7 as wide as high, as a television did"},
    {"&View", "", 0, true, ""},
    {"&View", "&Input Settings...", CMainFrame::ID_VIEW_INPUT_SETTINGS, true,
     "Choose the keys and controller buttons of both joypads"},
    {"E&mulation", "&Pause\tPause", CMainFrame::ID_EMULATION_PAUSE, true, "Hold the game still, or let it run on"},
    {"E&mulation", "&Reset", CMainFrame::ID_EMULATION_RESET, true, "Press the console's Reset button"},
    {"E&mulation", "&Machine", 0, true, ""},
    {"E&mulation", "", 0, true, ""},
    {"E&mulation", "&Save State\tF5", CMainFrame::ID_EMULATION_SAVE_STATE, true,
     "Save the game's state in the current slot"},
    {"E&mulation", "&Load State\tF7", CMainFrame::ID_EMULATION_LOAD_STATE, true,
     "Load the game's state from the current slot"},
    {"E&mulation", "S&lot", 0, true, ""},
    {"E&mulation", "", 0, true, ""},
    {"E&mulation", "&Fast-Forward\tTab", CMainFrame::ID_EMULATION_FAST_FORWARD, true,
     "Run the game as fast as it goes; hold Tab for as long as wanted"},
    {"E&mulation", "Re&wind\tBackspace", CMainFrame::ID_EMULATION_REWIND, true,
     "Play the game backwards; hold the rewind key for as long as wanted"},
    {"E&mulation", "Rewind &Enabled", CMainFrame::ID_EMULATION_REWIND_ENABLED, true,
     "Keep the last minute of play, so that it can be rewound"},
    {"E&mulation", "Run-&Ahead", 0, true, ""},
    {"E&mulation", "", 0, true, ""},
    {"E&mulation", "Record &Input...", CMainFrame::ID_EMULATION_RECORD, true,
     "Record the joypad as an input script for velocanth-headless"},
    {"E&mulation", "S&top Recording", CMainFrame::ID_EMULATION_STOP_RECORDING, false,
     "Stop recording and write the input script"},
    {"&Help", "&About velocanth...", CMainFrame::ID_APP_ABOUT, true,
     "Display program information, version number and copyright"},
};

std::string StatusBarText(QStatusBar* bar)
{
    QStringList texts;
    for (QLabel* label : bar->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            texts << label->text();
        }
    }
    return texts.join(QLatin1Char('|')).toStdString();
}

TEST(MainFrame, MenusHoldTheCommandsInOrderWithTheirStates)
{
    CDesktop<> desktop;
    std::vector<MenuItem> found;
    QStringList titles;
    for (QAction* menuAction : desktop.frame.menuBar()->actions()) {
        titles << menuAction->text();
        for (QAction* item : menuAction->menu()->actions()) {
            const std::string title = menuAction->text().toStdString();
            const MenuItem& expected = MENU_ITEMS.at(found.size());
            EXPECT_EQ(title, expected.menu);
            EXPECT_EQ(item->text().toStdString(), expected.text);
            EXPECT_EQ(item->isSeparator() ? 0 : item->data().toInt(), expected.id) << expected.text;
            EXPECT_EQ(item->isEnabled(), expected.enabled) << expected.text;
            EXPECT_EQ(item->statusTip().toStdString(), expected.prompt);
            found.push_back(expected);
        }
    }
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "E&mulation", "&Help"}));
    EXPECT_EQ(found.size(), MENU_ITEMS.size());
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_STATUS_BAR)->isChecked());
    EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_INTEGER_SCALING)->isChecked());
    EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_PIXEL_ASPECT)->isChecked());
    EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_FRAME_RATE)->isChecked());
    EXPECT_EQ(desktop.frame.windowTitle(), "velocanth");
}

TEST(MainFrame, StatusBarShowsReadyTheHighlightedPromptAndFollowsTheViewCommand)
{
    CDesktop<> desktop;
    QStatusBar* bar = desktop.frame.statusBar();
    EXPECT_EQ(StatusBarText(bar), "Ready|Classic|||");

    // Highlighting File > Open from the menu bar shows its prompt; closing the menu shows Ready.
    QMenuBar* menuBar = desktop.frame.menuBar();
    QAction* fileMenu = menuBar->actions().at(0);
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(fileMenu).center());
    QMenu* menu = fileMenu->menu();
    ASSERT_TRUE(menu->isVisible());
    menu->setActiveAction(desktop.frame.CommandAction(CMainFrame::ID_FILE_OPEN));
    EXPECT_EQ(bar->currentMessage(), "Open ROM File");
    menu->close();
    EXPECT_EQ(StatusBarText(bar), "Ready|Classic|||");

    QAction* toggle = desktop.frame.CommandAction(CMainFrame::ID_VIEW_STATUS_BAR);
    toggle->trigger();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(toggle->isChecked());
}

TEST(MainFrame, EditKeysDoNothingAndAltEnterReachesTheDisplaySwitchWhileIdle)
{
    CDesktop<> desktop;
    int editTriggers = 0;
    for (int id : {CMainFrame::ID_EDIT_UNDO, CMainFrame::ID_EDIT_CUT, CMainFrame::ID_EDIT_COPY,
                   CMainFrame::ID_EDIT_PASTE}) {
        QObject::connect(desktop.frame.CommandAction(id), &QAction::triggered, [&] { ++editTriggers; });
    }
    const std::pair<Qt::Key, Qt::KeyboardModifiers> editKeys[] = {
        {Qt::Key_Z, Qt::ControlModifier},     {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier},     {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::AltModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
    };
    for (const auto& [key, modifiers] : editKeys) {
        QTest::keyClick(desktop.frame.View(), key, modifiers);
    }
    EXPECT_EQ(editTriggers, 0);

    ASSERT_FALSE(desktop.app->IsRunning());
    EXPECT_FALSE(desktop.app->Screen().IsWindowed());
    QTest::keyClick(desktop.frame.View(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(desktop.app->Screen().IsWindowed());
    QTest::keyClick(desktop.frame.View(), Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_FALSE(desktop.app->Screen().IsWindowed());
}

TEST(MainFrame, AboutBoxShowsItsTexts)
{
    CDesktop<> desktop;
    QStringList texts;
    QString caption;
    bool okIsDefault = false;
    WhenModalOpens([&](QWidget* modal) {
        caption = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts << label->text();
            }
        }
        QPushButton* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        okIsDefault = ok->isDefault();
        ok->click();
    });
    desktop.frame.OnCommand(CMainFrame::ID_APP_ABOUT);
    EXPECT_EQ(caption, "About velocanth");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "velocanth Version 1.0");
    EXPECT_FALSE(texts[1].contains('\n'));
    EXPECT_TRUE(okIsDefault);
}

TEST(MainFrame, DroppingANesFileOpensIt)
{
    CDesktop<> desktop;
    struct Drop {
        QString file;
        bool accepted;
    };
    const Drop drops[] = {
        {QStringLiteral(FIXTURE_DIR "/gui_solid.txt"), false},
        {QStringLiteral(FIXTURE_DIR "/gui_solid.nes"), true},
    };
    for (const Drop& drop : drops) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(drop.file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&desktop.frame, &enter);
        EXPECT_EQ(enter.isAccepted(), drop.accepted) << drop.file.toStdString();
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&desktop.frame, &event);
        EXPECT_EQ(desktop.app->IsRunning(), drop.accepted) << drop.file.toStdString();
    }
}

}  // namespace

namespace {

// The machine has a field of its own, and the running cartridge's board one beside it, that
// passing messages leave alone; a cartridge without a board notice leaves no field.
TEST(MainFrame, TheMachineAndTheRunningCartridgesBoardStayInTheStatusBar)
{
    CDesktop<> desktop;
    QStatusBar* bar = desktop.frame.statusBar();
    desktop.frame.CommandAction(CMainFrame::ID_EMULATION_MACHINE_ACCURATE)->trigger();
    bar->clearMessage();
    EXPECT_EQ(StatusBarText(bar), "Ready|Accurate|||");
    ASSERT_TRUE(desktop.frame.OpenRom(QStringLiteral(FIXTURE_DIR "/battery_counter.nes")));
    const std::string board = "Ready|Accurate|MMC1 (SxROM), 8 KB battery RAM|||";
    EXPECT_EQ(StatusBarText(bar), board);
    desktop.frame.ShowStatus(QStringLiteral("A passing message"));
    EXPECT_EQ(StatusBarText(bar), "Accurate|MMC1 (SxROM), 8 KB battery RAM|||");
    bar->clearMessage();
    EXPECT_EQ(StatusBarText(bar), board);

    // A cartridge that cannot be opened leaves the running one's fields.
    WhenModalOpens([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
    EXPECT_FALSE(desktop.frame.OpenRom(QStringLiteral(FIXTURE_DIR "/missing.nes")));
    EXPECT_EQ(StatusBarText(bar), board);

    // The classic machine tells nothing of the board: choosing it powers the cartridge on again
    // there, and the field goes.
    ASSERT_TRUE(desktop.frame.OpenRom(QStringLiteral(FIXTURE_DIR "/gui_solid.nes")));
    const std::string nrom = StatusBarText(bar);
    EXPECT_EQ(nrom.rfind("Ready|Accurate|NROM", 0), 0u) << nrom;
    desktop.frame.CommandAction(CMainFrame::ID_EMULATION_MACHINE_CLASSIC)->trigger();
    bar->clearMessage();
    EXPECT_EQ(StatusBarText(bar), "Ready|Classic|||");
}

// View > Show Frame Rate, off by default and remembered: the measured rate in the status bar,
// and over the picture instead in full screen, where the status bar is hidden.
TEST(MainFrame, TheFrameRateShowsInTheStatusBarOrOverThePictureInFullScreen)
{
    ScratchDir dir;
    const QString settings = QString::fromStdString(dir.File("velocanth.ini"));
    {
        CDesktop<> desktop(settings);
        desktop.frame.CommandAction(CMainFrame::ID_VIEW_FRAME_RATE)->trigger();
        EXPECT_TRUE(desktop.settings.FrameRateShown());
    }
    CDesktop<> desktop(settings);
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_FRAME_RATE)->isChecked());
    QStatusBar* bar = desktop.frame.statusBar();
    EXPECT_EQ(StatusBarText(bar), "Ready||Classic|||") << "no rate while no game runs";
    auto* corner = desktop.frame.View()->findChild<QLabel*>();
    ASSERT_NE(corner, nullptr);

    ASSERT_TRUE(desktop.app->PowerOn(FIXTURE_DIR "/gui_solid.nes"));
    QString shown;
    QString cornerShown;
    QTimer::singleShot(1200, [&] {
        shown = bar->findChildren<QLabel*>().at(1)->text();
        desktop.frame.RequestFullScreen(true);
        desktop.frame.ApplyDisplayMode();
    });
    QTimer::singleShot(1800, [&] {
        cornerShown = corner->isVisible() ? corner->text() : QString();
        desktop.shell.PostQuit(0);
    });
    desktop.app->Run();
    // Paced to the console's 60.1 frames a second.
    const QRegularExpressionMatch rate = QRegularExpression(QStringLiteral("^(\\d+\\.\\d) fps$")).match(shown);
    ASSERT_TRUE(rate.hasMatch()) << shown.toStdString();
    EXPECT_GT(rate.captured(1).toDouble(), 20.0);
    EXPECT_LT(rate.captured(1).toDouble(), 63.0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d fps$")).match(cornerShown).hasMatch()) << cornerShown.toStdString();

    desktop.frame.RequestFullScreen(false);
    desktop.frame.ApplyDisplayMode();
    EXPECT_FALSE(corner->isVisible());
    desktop.frame.CommandAction(CMainFrame::ID_VIEW_FRAME_RATE)->trigger();
    EXPECT_FALSE(desktop.settings.FrameRateShown());
    EXPECT_EQ(StatusBarText(bar), "Ready|Classic|||");
}

// A message that came in full screen, where the status bar is hidden, shows alone once the
// window is back: the stop for good, the others for their usual time.
TEST(MainFrame, AMessageFromFullScreenShowsAloneWhenTheWindowIsBack)
{
    CDesktop<> desktop;
    QLabel* pane = desktop.frame.statusBar()->findChildren<QLabel*>().constFirst();
    desktop.frame.RequestFullScreen(true);
    desktop.frame.ApplyDisplayMode();
    desktop.frame.OnStopped(0x02, 0x8005);
    desktop.frame.RequestFullScreen(false);
    desktop.frame.ApplyDisplayMode();
    EXPECT_EQ(desktop.frame.statusBar()->currentMessage(), "Stopped: undefined opcode $02 at $8005");
    EXPECT_TRUE(desktop.frame.statusBar()->isVisible());
    EXPECT_FALSE(pane->isVisible()) << "the message pane is hidden under the message";
}

// A battery save the machine could not write is named in the status bar, with what becomes of it.
TEST(MainFrame, ASaveThatCannotBeWrittenIsToldWithWhatBecomesOfIt)
{
    CDesktop<> desktop;
    desktop.frame.OnSaveRamNotWritten("cannot write save /saves/game.sav: No space left on device");
    EXPECT_EQ(desktop.frame.statusBar()->currentMessage(),
              "cannot write save /saves/game.sav: No space left on device (the save is kept, and written at the "
              "next try)");
}

// With no cartridge the view says how to start: text on the window's background, in its middle.
TEST(MainFrame, TheEmptyViewSaysHowToOpenACartridge)
{
    CDesktop<> desktop;
    CNesView* view = desktop.frame.View();
    const QImage image = view->grab().toImage();
    const QRgb background = view->palette().color(QPalette::Window).rgb();
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_GT(drawn.width(), image.width() / 4);
    EXPECT_NEAR(drawn.center().x(), image.width() / 2, 2);
    EXPECT_NEAR(drawn.center().y(), image.height() / 2, 2);
}

}  // namespace
