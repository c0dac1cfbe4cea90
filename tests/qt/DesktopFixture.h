#pragma once
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include "qt/CDesktopInput.h"
#include "qt/CEmulationCommands.h"
#include "qt/CMainFrame.h"
#include "machine/CNesApp.h"
#include "qt/CNesView.h"
#include "platform/CKeySource.h"
#include "qt/CQtDisplayDevice.h"
#include "qt/CQtShell.h"
#include "qt/CSettings.h"
#include "support/ScratchDir.h"

// Qt strings in test failures as their text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The desktop program as main() puts it together, with the frame shown and active. Its
// settings are a file of the test's own: a given one, or a fresh one in a scratch folder.
template <class TDisplay = CQtDisplayDevice>
struct CDesktop {
    explicit CDesktop(const QString& settingsFile = QString()) : settings(SettingsFile(settingsFile)) { Show(); }

    ScratchDir scratch;
    CSettings settings;
    CQtShell shell;
    TDisplay display{[this] { return shell.OnFramePresented(); }};
    CKeySource keys;
    std::unique_ptr<CNesApp> app = std::make_unique<CNesApp>();
    CMainFrame frame{*app, shell, keys, settings};

    QString SettingsFile(const QString& given) const
    {
        return given.isEmpty() ? QString::fromStdString(scratch.File("velocanth.ini")) : given;
    }
    void Show()
    {
        app->SetPlatform(&shell, &display, &keys);
        shell.SetMainWindow(&frame);
        frame.AttachDisplay(display);
        frame.show();
        frame.activateWindow();
        (void)QTest::qWaitForWindowActive(&frame);
    }
    // One pass of the main loop's event step.
    bool TakeEvents()
    {
        int code = 0;
        return shell.TakeEvents(false, code);
    }
};

// The eight buttons a joypad port (0 or 1) reads as a game reads them, through the bus after a
// strobe; bit n for the (n+1)-th read.
inline uint8_t ReadJoypadButtons(CNesApp& app, uint8_t port)
{
    const uint16_t address = port == 0 ? 0x4016 : 0x4017;
    app.Bus().Write(address, 1);
    app.Bus().Write(address, 0);
    uint8_t buttons = 0;
    for (int n = 0; n < 8; ++n) {
        buttons |= static_cast<uint8_t>((app.Bus().Read(address) & 1) << n);
    }
    return buttons;
}

// Runs action on the next modal widget as soon as it is open, so a test can look at a modal
// box or dialog and close it without blocking.
inline void WhenModalOpens(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}
