#include <gtest/gtest.h>

#include <QAction>
#include <string>

#include "DesktopFixture.h"
#include "qt/CSdlAudioOutput.h"

namespace {

// The desktop with its sound on SDL's dummy audio device.
struct CSoundDesktop : CDesktop<> {
    explicit CSoundDesktop(const QString& settingsFile = QString()) : CDesktop<>(settingsFile)
    {
        std::string error;
        opened = audio.Open(error);
        frame.AttachAudio(opened ? &audio : nullptr);
    }
    QAction* SoundItem() const
    {
        for (QAction* action : frame.findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("S&ound")) {
                return action;
            }
        }
        return nullptr;
    }

    CSdlAudioOutput audio;
    bool opened = false;
};

TEST(SoundMenu, SwitchesTheSoundOffAndOnAndRemembersIt)
{
    ScratchDir dir;
    const QString settingsFile = QString::fromStdString(dir.File("velocanth.ini"));
    {
        CSoundDesktop desktop(settingsFile);
        ASSERT_TRUE(desktop.opened) << "SDL's dummy audio driver";
        QAction* item = desktop.SoundItem();
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_TRUE(item->isChecked()) << "on by default";
        EXPECT_FALSE(desktop.audio.IsMuted());
        item->trigger();
        EXPECT_TRUE(desktop.audio.IsMuted());
    }
    CSoundDesktop again(settingsFile);
    EXPECT_FALSE(again.SoundItem()->isChecked()) << "off, as it was left";
    EXPECT_TRUE(again.audio.IsMuted());
}

TEST(SoundMenu, FastForwardIsSilent)
{
    CSoundDesktop desktop;
    ASSERT_TRUE(desktop.opened);
    desktop.frame.OnCommand(CMainFrame::ID_EMULATION_FAST_FORWARD);
    EXPECT_TRUE(desktop.audio.IsMuted());
    desktop.frame.OnCommand(CMainFrame::ID_EMULATION_FAST_FORWARD);
    EXPECT_FALSE(desktop.audio.IsMuted());
}

TEST(SoundMenu, WithoutAnAudioDeviceTheItemIsThereButDisabled)
{
    CDesktop<> desktop;
    desktop.frame.AttachAudio(nullptr);
    QAction* item = nullptr;
    for (QAction* action : desktop.frame.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("S&ound")) {
            item = action;
        }
    }
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
}

// Each frame's samples reach the device's queue, a frame's worth at a time.
TEST(SoundMenu, FramesOfSoundReachTheDevice)
{
    CSoundDesktop desktop;
    ASSERT_TRUE(desktop.opened);
    std::string error;
    ASSERT_TRUE(desktop.app->SetAudioSink(&desktop.audio, error)) << error;
    ASSERT_TRUE(desktop.app->PowerOn(DEMO_ROM));
    EXPECT_EQ(desktop.audio.Queued(), 0u);
    // One frame: the device waits, paused, until the queue holds its working level, so
    // nothing has been played from it yet. The first frame is short by the converter's delay.
    desktop.shell.SetPacing(false);
    desktop.display.SetPresentedHandler([&](const CSurface&, bool) { desktop.shell.PostQuit(0); });
    desktop.app->Run();
    EXPECT_GT(desktop.audio.Queued(), 400u);
    EXPECT_LE(desktop.audio.Queued(), 800u);
    EXPECT_FALSE(desktop.audio.Fill()->bPlaying);
    desktop.app->SetAudioSink(nullptr, error);
}

}  // namespace
