#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

#include "machine/CRunStatistics.h"
#include "platform/CQuitMessage.h"
#include "platform/IShell.h"
#include "qt/CFramePacer.h"
#include "qt/IMainWindow.h"

// The shell on Qt: the main window, both message boxes, the file chooser and the event pump of
// the main loop. Events are taken at most about once a millisecond while a game runs and
// always after a present, which is also where the game is paced to the NES frame rate.
class CQtShell : public IShell {
public:
    // Told whether the machine holds still: true when the loop starts waiting for events (no
    // game runs, or it is paused), false when it executes again.
    using HoldHandler = std::function<void(bool held)>;

    CQtShell();

    void SetMainWindow(IMainWindow* window);
    void SetHoldHandler(HoldHandler handler) { m_onHold = std::move(handler); }

    void ShowMessage(std::string_view text) override;
    void ShowFailure(std::string_view text) override;
    bool ChooseRomFile(std::string& path) override;
    // Modal file chooser for the input script a recording writes; false when cancelled.
    bool ChooseRecordingFile(std::string& path);
    // Modal list of the cartridge images in an archive; false when cancelled.
    bool ChooseArchiveImage(const std::vector<std::string>& names, size_t& index);

    bool HasMainWindow() const override { return !m_pWidget.isNull(); }
    Rect GetWindowRect() const override;
    void SetWindowRect(const Rect& rect) override;
    // Hides the main frame for good and posts the quit message.
    void DestroyMainWindow() override;

    void PostQuit(int code) override;
    bool TakeEvents(bool wait, int& code) override;

    // A frame has been presented; true when the view should show it. Without pacing, frames
    // are shown (and events taken for them) at most at the NES frame rate: more would only
    // cost time.
    bool OnFramePresented();
    // Pacing on (the default) holds the game to the NES frame rate.
    void SetPacing(bool pacing);
    // Fast-forward runs the game unpaced while it lasts. Sound is to be muted or sped up
    // meanwhile: whatever plays it reads IsFastForward.
    void SetFastForward(bool fastForward);
    bool IsFastForward() const { return m_bFastForward; }

    // The frames presented since the first, and their time.
    const CRunStatistics& Statistics() const { return m_stats; }

private:
    using Clock = std::chrono::steady_clock;

    void ShowBox(QMessageBox::Icon icon, const QString& caption, std::string_view text);
    void PumpEvents();
    // Takes events until the next frame is due.
    void WaitForNextFrame();
    void SetHeld(bool held);
    // The window's parent for boxes; null once it is gone.
    QWidget* Parent() const { return m_pWidget.data(); }

    IMainWindow* m_pWindow = nullptr;
    // Follows the window's widget, so that a window destroyed by its owner is seen as gone.
    QPointer<QWidget> m_pWidget;
    HoldHandler m_onHold;
    bool m_bHeld = false;
    QString m_strLastFolder;
    QString m_strRecordingFolder;
    QTimer m_paceTimer;
    CQuitMessage m_quit;
    CFramePacer m_pacer;
    bool m_bPacing = true;
    bool m_bFastForward = false;
    bool m_bFramePresented = false;
    int m_nOffersSinceCheck = 0;
    CRunStatistics m_stats;
    Clock::time_point m_nextPump;
};
