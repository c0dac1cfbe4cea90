#include "qt/CEmulationCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <string>
#include <utility>

#include "machine/CNesApp.h"
#include "qt/CQtShell.h"
#include "qt/CRecordingSession.h"

namespace {

// Moves every entry of from into to that to does not have yet, folders merged, and removes
// from once it is empty.
void MoveEntries(const QString& from, const QString& to)
{
    QDir source(from);
    QDir().mkpath(to);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (!QFileInfo::exists(target)) {
            QDir().rename(entry.absoluteFilePath(), target);
        } else if (entry.isDir()) {
            MoveEntries(entry.absoluteFilePath(), target);
        }
    }
    source.rmdir(from);
}

}  // namespace

CEmulationCommands::CEmulationCommands(CNesApp& app, CQtShell& shell, CRecordingSession& recording, StatusSink status,
                                       QObject* parent)
    : QObject(parent), m_app(app), m_shell(shell), m_recording(recording), m_status(std::move(status))
{
    const QString old = OldStatesFolder();
    if (QFileInfo(old).isDir()) {
        MoveEntries(old, StatesFolder());
        // The old application folder goes too when the states were all it held.
        QDir().rmdir(QFileInfo(old).absolutePath());
    }
}

QString CEmulationCommands::StatesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velocanth/states");
}

QString CEmulationCommands::OldStatesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/velocanth/velocanth/states");
}

QString CEmulationCommands::StateSlotPath(uint64_t cartridgeHash, int slot)
{
    return StatesFolder() +
           QStringLiteral("/%1/slot%2.state").arg(cartridgeHash, 16, 16, QLatin1Char('0')).arg(slot);
}

bool CEmulationCommands::IsFastForward() const
{
    return m_shell.IsFastForward();
}

void CEmulationCommands::HoldWhileOpen(QMenu& menu)
{
    connect(&menu, &QMenu::aboutToShow, this, [this] {
        ++m_nMenusOpen;
        UpdateHold();
    });
    connect(&menu, &QMenu::aboutToHide, this, [this] {
        --m_nMenusOpen;
        UpdateHold();
    });
}

void CEmulationCommands::UpdateHold()
{
    m_app.SetPaused(m_bPaused || m_nMenusOpen > 0);
}

void CEmulationCommands::SetPaused(bool paused)
{
    m_bPaused = paused;
    UpdateHold();
    emit ModeChanged();
}

void CEmulationCommands::TogglePause()
{
    if (!m_bPaused && !m_app.IsRunning()) {
        m_status("Cannot pause: no game is running");
        // The menu item checked itself: it is set back.
        emit ModeChanged();
        return;
    }
    SetPaused(!m_bPaused);
}

void CEmulationCommands::OnPoweredOn()
{
    if (m_bPaused) {
        SetPaused(false);
    }
}

void CEmulationCommands::Reset()
{
    if (!m_app.HasCartridge()) {
        m_status("Cannot reset: no game is running");
        return;
    }
    // An image that cannot be read again has had its message from the power-on.
    if (!m_app.Reset()) {
        return;
    }
    OnPoweredOn();
    m_recording.OnReset();
    m_status("Reset");
}

void CEmulationCommands::SaveState()
{
    const std::string failure = "Cannot save the state in slot " + std::to_string(m_nStateSlot) + ": ";
    if (!m_app.HasCartridge()) {
        m_status(failure + "no game is running");
        return;
    }
    const QString path = StateSlotPath(m_app.CartridgeHash(), m_nStateSlot);
    const QString folder = QFileInfo(path).absolutePath();
    std::string error;
    if (!QDir().mkpath(folder)) {
        m_status(failure + "cannot create the folder " + QFile::encodeName(folder).toStdString());
    } else if (!m_app.SaveStateFile(QFile::encodeName(path).toStdString(), error)) {
        m_status(failure + error);
    } else {
        m_status("State saved in slot " + std::to_string(m_nStateSlot));
    }
}

void CEmulationCommands::LoadState()
{
    const std::string failure = "Cannot load the state from slot " + std::to_string(m_nStateSlot) + ": ";
    if (!m_app.HasCartridge()) {
        m_status(failure + "no game is running");
        return;
    }
    const QString path = StateSlotPath(m_app.CartridgeHash(), m_nStateSlot);
    std::string error;
    if (!QFileInfo::exists(path)) {
        m_status(failure + "the slot is empty");
    } else if (!m_app.LoadStateFile(QFile::encodeName(path).toStdString(), error)) {
        m_status(failure + error);
    } else {
        m_recording.RestartAtState();
        m_status("State loaded from slot " + std::to_string(m_nStateSlot));
    }
}

void CEmulationCommands::SelectStateSlot(int slot)
{
    m_nStateSlot = slot;
}

void CEmulationCommands::SetFastForward(bool fastForward)
{
    m_shell.SetFastForward(fastForward);
    emit ModeChanged();
}

void CEmulationCommands::SetRewinding(bool rewinding)
{
    if (rewinding && !m_app.Timeline().IsRewindEnabled()) {
        m_status("Cannot rewind: rewind is off (Emulation > Rewind Enabled)");
        return;
    }
    if (rewinding && m_recording.IsRecording()) {
        m_recording.StopAtRewind();
    }
    m_bRewinding = rewinding;
    m_app.Timeline().SetRewinding(rewinding);
    emit ModeChanged();
}
