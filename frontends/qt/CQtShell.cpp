#include "qt/CQtShell.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QFileInfo>
#include <QStringList>
#include <thread>

#include "qt/QtText.h"

namespace {

using Clock = std::chrono::steady_clock;

// Events are taken at most this often between presents.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(1);
// The loop offers events once per scanline, far more often than they need taking; the clock
// is read only at every this many offers, since reading it costs more than a scanline's check.
constexpr int OFFERS_PER_CLOCK_CHECK = 16;

// Images and the archives they may come in, then each alone.
const QStringList ROM_FILTERS = {QStringLiteral("NES Roms and archives (*.nes *.zip *.7z *.gz)"),
                                 QStringLiteral("NES Roms(*.nes)"), QStringLiteral("Archives (*.zip *.7z *.gz)")};
const QString RECORDING_FILTER = QStringLiteral("Input scripts (*.txt)");

// Runs a file chooser modally; after OK, the chosen file's path, and its folder for the next time.
bool RunFileDialog(QFileDialog& dialog, QString& folder, std::string& path)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    const QString file = dialog.selectedFiles().constFirst();
    folder = QFileInfo(file).absolutePath();
    path = QFile::encodeName(file).toStdString();
    return true;
}

}  // namespace

CQtShell::CQtShell()
{
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
}

void CQtShell::SetMainWindow(IMainWindow* window)
{
    m_pWindow = window;
    m_pWidget = window ? &window->Widget() : nullptr;
}

void CQtShell::ShowMessage(std::string_view text)
{
    ShowBox(QMessageBox::Warning, ToQString(APP_CAPTION), text);
}

void CQtShell::ShowFailure(std::string_view text)
{
    ShowBox(QMessageBox::NoIcon, ToQString(FAILURE_CAPTION), text);
}

void CQtShell::ShowBox(QMessageBox::Icon icon, const QString& caption, std::string_view text)
{
    QMessageBox box(icon, caption, ToQString(text), QMessageBox::Ok, Parent());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool CQtShell::ChooseRomFile(std::string& path)
{
    QFileDialog dialog(Parent(), QStringLiteral("Open"), m_strLastFolder);
    dialog.setNameFilters(ROM_FILTERS);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, m_strLastFolder, path);
}

bool CQtShell::ChooseArchiveImage(const std::vector<std::string>& names, size_t& index)
{
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(ToQString(APP_CAPTION));
    dialog.setLabelText(QStringLiteral("The archive holds several cartridges. Open:"));
    QStringList items;
    for (const std::string& name : names) {
        items << QString::fromStdString(name);
    }
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    index = static_cast<size_t>(items.indexOf(dialog.textValue()));
    return index < names.size();
}

bool CQtShell::ChooseRecordingFile(std::string& path)
{
    QFileDialog dialog(Parent(), QStringLiteral("Record Input"), m_strRecordingFolder, RECORDING_FILTER);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return RunFileDialog(dialog, m_strRecordingFolder, path);
}

void CQtShell::SetPacing(bool pacing)
{
    m_bPacing = pacing;
    m_pacer.SetPacing(m_bPacing && !m_bFastForward);
}

void CQtShell::SetFastForward(bool fastForward)
{
    m_bFastForward = fastForward;
    m_pacer.SetPacing(m_bPacing && !m_bFastForward);
}

Rect CQtShell::GetWindowRect() const
{
    if (!m_pWidget) {
        return Rect{};
    }
    const QRect rect = m_pWindow->WindowRect();
    return Rect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

void CQtShell::SetWindowRect(const Rect& rect)
{
    if (m_pWidget) {
        m_pWindow->SetWindowRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    }
}

void CQtShell::DestroyMainWindow()
{
    if (m_pWidget) {
        // The window object stays with its owner until the program ends; the window is gone.
        QWidget* widget = m_pWidget;
        m_pWidget = nullptr;
        m_pWindow = nullptr;
        widget->hide();
    }
    PostQuit(0);
}

void CQtShell::PostQuit(int code)
{
    m_quit.Post(code);
}

bool CQtShell::TakeEvents(bool wait, int& code)
{
    if (wait != m_bHeld) {
        SetHeld(wait);
    }
    if (!m_quit.IsPosted()) {
        if (wait) {
            if (m_pWidget) {
                m_pWindow->ApplyDisplayMode();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else if (m_bFramePresented) {
            m_bFramePresented = false;
            PumpEvents();
            if (m_pacer.IsPacing()) {
                WaitForNextFrame();
            }
        } else if (++m_nOffersSinceCheck >= OFFERS_PER_CLOCK_CHECK) {
            m_nOffersSinceCheck = 0;
            if (Clock::now() >= m_nextPump) {
                PumpEvents();
            }
        }
    }
    return !m_quit.Take(code);
}

void CQtShell::SetHeld(bool held)
{
    m_bHeld = held;
    if (m_onHold) {
        m_onHold(held);
    }
}

void CQtShell::PumpEvents()
{
    if (m_pWidget) {
        m_pWindow->ApplyDisplayMode();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (m_pWidget) {
        m_pWindow->AfterEvents();
    }
    m_nextPump = Clock::now() + PUMP_INTERVAL;
}

void CQtShell::WaitForNextFrame()
{
    const Clock::time_point deadline = m_pacer.NextDeadline();
    Clock::time_point now;
    while (!m_quit.IsPosted() && (now = Clock::now()) < deadline) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (remaining.count() >= 1) {
            // Sleeps in the event queue: input and repaints are handled while waiting.
            m_paceTimer.start(static_cast<int>(remaining.count()));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            std::this_thread::sleep_until(deadline);
        }
    }
    m_paceTimer.stop();
    m_nextPump = Clock::now() + PUMP_INTERVAL;
}

bool CQtShell::OnFramePresented()
{
    m_stats.CountFrame();
    if (!m_pacer.OnPresented()) {
        return false;
    }
    // A shown frame is painted, and paced, by the next event pump.
    m_bFramePresented = true;
    return true;
}
