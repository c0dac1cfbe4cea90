#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "DesktopFixture.h"

namespace {

QString ScratchFile(const ScratchDir& dir, const char* name)
{
    return QString::fromStdString(dir.File(name));
}

// A copy of a test cartridge under a name of its own.
QString CopyOfCartridge(const ScratchDir& dir, const char* name)
{
    const QString path = ScratchFile(dir, name);
    QFile::copy(QStringLiteral(FIXTURE_DIR "/gui_solid.nes"), path);
    return path;
}

// The recent-file item of a place in the list (0 the newest). Items replaced by a newer list
// are gone once deferred deletions have run, as they are at the next event pump.
QAction* RecentItem(const CMainFrame& frame, int place)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return frame.CommandAction(CMainFrame::ID_FILE_MRU_FILE1 + place);
}

// The File menu's item texts, separators as "-".
QStringList FileMenuTexts(const CMainFrame& frame)
{
    QStringList texts;
    for (QAction* item : frame.menuBar()->actions().at(0)->menu()->actions()) {
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return texts;
}

TEST(MainFrameSettings, WindowRectScalingAndKeysComeBackInTheNextRun)
{
    ScratchDir dir;
    const QString settings = ScratchFile(dir, "velocanth.ini");
    CKeyMap keys;
    keys.Bind(1, NES_KEY_START, 0x1C);  // Enter
    {
        CDesktop<> desktop(settings);
        desktop.frame.setGeometry(120, 90, 520, 430);
        desktop.frame.CommandAction(CMainFrame::ID_VIEW_INTEGER_SCALING)->trigger();
        desktop.settings.SetKeyMap(keys);
        desktop.frame.SaveWindowRect();
    }
    CDesktop<> desktop(settings);
    EXPECT_EQ(desktop.frame.geometry(), QRect(120, 90, 520, 430));
    EXPECT_TRUE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_INTEGER_SCALING)->isChecked());
    EXPECT_FALSE(desktop.frame.CommandAction(CMainFrame::ID_VIEW_PIXEL_ASPECT)->isChecked());
    EXPECT_EQ(desktop.frame.View()->Frame().TargetRect(QSize(700, 500)), QRect(30, 10, 640, 480));
    EXPECT_EQ(desktop.app->Keyboard().KeyMap(), keys);
}

TEST(MainFrameSettings, TheRectKeptIsTheWindowsNotFullScreens)
{
    CDesktop<> desktop;
    desktop.frame.setGeometry(60, 50, 500, 400);
    // The first power-on goes full screen.
    ASSERT_TRUE(desktop.frame.OpenRom(QStringLiteral(FIXTURE_DIR "/gui_solid.nes")));
    desktop.frame.ApplyDisplayMode();
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.frame.isFullScreen(); }, 1000));
    desktop.frame.SaveWindowRect();
    EXPECT_EQ(desktop.settings.WindowRect(), QRect(60, 50, 500, 400));
}

TEST(MainFrameSettings, ARectOnNoScreenKeepsOnlyItsSize)
{
    ScratchDir dir;
    const QString settings = ScratchFile(dir, "velocanth.ini");
    CSettings(settings).SetWindowRect(QRect(30000, 30000, 510, 420));
    CDesktop<> desktop(settings);
    EXPECT_EQ(desktop.frame.size(), QSize(510, 420));
    EXPECT_TRUE(desktop.frame.screen()->geometry().contains(desktop.frame.geometry().center()));
}

TEST(MainFrameSettings, OpenedCartridgesAreListedNewestFirstBetweenOpenAndExit)
{
    CDesktop<> desktop;
    EXPECT_EQ(FileMenuTexts(desktop.frame), (QStringList{"&Open", "E&xit"}));
    const QString first = CopyOfCartridge(desktop.scratch, "first.nes");
    const QString second = CopyOfCartridge(desktop.scratch, "second & more.nes");
    const QString broken = ScratchFile(desktop.scratch, "broken.nes");
    QFile(broken).open(QIODevice::WriteOnly);

    ASSERT_TRUE(desktop.frame.OpenRom(first));
    ASSERT_TRUE(desktop.frame.OpenRom(second));
    WhenModalOpens([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
    ASSERT_FALSE(desktop.frame.OpenRom(broken));
    EXPECT_EQ(FileMenuTexts(desktop.frame),
              (QStringList{"&Open", "-", "&1 " + QString(second).replace('&', "&&"), "&2 " + first, "-", "E&xit"}));

    // Choosing the older one opens it and puts it first.
    QAction* older = RecentItem(desktop.frame, 1);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->statusTip(), "Open " + first);
    older->trigger();
    EXPECT_EQ(desktop.settings.RecentFiles().first(), first);
    EXPECT_EQ(RecentItem(desktop.frame, 0)->statusTip(), "Open " + first);
}

TEST(MainFrameSettings, ARecentFileThatVanishedIsToldAndForgotten)
{
    CDesktop<> desktop;
    const QString kept = CopyOfCartridge(desktop.scratch, "kept.nes");
    const QString gone = CopyOfCartridge(desktop.scratch, "gone.nes");
    ASSERT_TRUE(desktop.frame.OpenRom(kept));
    ASSERT_TRUE(desktop.frame.OpenRom(gone));
    ASSERT_TRUE(QFile::remove(gone));

    QString told;
    WhenModalOpens([&told](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    RecentItem(desktop.frame, 0)->trigger();
    EXPECT_EQ(told, gone + " no longer exists. It has been removed from the recent files.");
    EXPECT_EQ(desktop.settings.RecentFiles(), QStringList{kept});
    EXPECT_EQ(FileMenuTexts(desktop.frame), (QStringList{"&Open", "-", "&1 " + kept, "-", "E&xit"}));
}

TEST(MainFrameSettings, RecentFilesMissingAtStartAreLeftOut)
{
    ScratchDir dir;
    const QString settings = ScratchFile(dir, "velocanth.ini");
    const QString kept = CopyOfCartridge(dir, "kept.nes");
    CSettings(settings).SetRecentFiles({ScratchFile(dir, "gone.nes"), kept});
    CDesktop<> desktop(settings);
    EXPECT_EQ(FileMenuTexts(desktop.frame), (QStringList{"&Open", "-", "&1 " + kept, "-", "E&xit"}));
    EXPECT_EQ(desktop.settings.RecentFiles(), QStringList{kept});
}

TEST(MainFrameSettings, FileOpenAndDroppingAddToTheRecentFiles)
{
    CDesktop<> desktop;
    const QString chosen = CopyOfCartridge(desktop.scratch, "chosen.nes");
    desktop.shell.SetMainWindow(&desktop.frame);
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    desktop.frame.OnCommand(CMainFrame::ID_FILE_OPEN);
    EXPECT_EQ(desktop.settings.RecentFiles(), QStringList{chosen});

    const QString dropped = CopyOfCartridge(desktop.scratch, "dropped.nes");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&desktop.frame, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&desktop.frame, &drop);
    EXPECT_EQ(desktop.settings.RecentFiles(), (QStringList{dropped, chosen}));
}

}  // namespace
