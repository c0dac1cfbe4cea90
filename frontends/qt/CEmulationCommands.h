#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

#include "qt/StatusSink.h"

class CNesApp;
class CQtShell;
class CRecordingSession;
class QMenu;

// The Emulation menu's commands: pause and the holds of open menus, reset, the state slots
// and their files, fast-forward, rewind and run-ahead.
class CEmulationCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int STATE_SLOTS = 9;

    // States kept by an earlier version in the old folder move to the current one. How each
    // command went goes to status.
    CEmulationCommands(CNesApp& app, CQtShell& shell, CRecordingSession& recording, StatusSink status,
                       QObject* parent);

    // Where the state of slot 1 to 9 is kept for a cartridge: the user's data folder, then
    // velocanth/states/<cartridge hash in hex>/slotN.state.
    static QString StateSlotPath(uint64_t cartridgeHash, int slot);
    // Where an earlier version kept them: velocanth/velocanth/states in the data folder.
    static QString OldStatesFolder();
    static QString StatesFolder();

    bool IsPaused() const { return m_bPaused; }
    bool IsFastForward() const;
    int StateSlot() const { return m_nStateSlot; }

    // The menu holds the emulation still while it is open.
    void HoldWhileOpen(QMenu& menu);
    // Pauses a running game, or lets it run on; with none running there is nothing to pause.
    void TogglePause();
    // A game was powered on (a cartridge opened): it runs, not paused.
    void OnPoweredOn();
    void Reset();
    void SaveState();
    void LoadState();
    void SelectStateSlot(int slot);
    void SetFastForward(bool fastForward);
    // The rewind key held or let go. Rewinding ends a recording in progress, which is saved as
    // far as it went: the frames played after a rewind are not the ones recorded.
    void SetRewinding(bool rewinding);
    bool IsRewinding() const { return m_bRewinding; }

signals:
    // Paused or fast-forward changed.
    void ModeChanged();

private:
    void UpdateHold();
    void SetPaused(bool paused);

    CNesApp& m_app;
    CQtShell& m_shell;
    CRecordingSession& m_recording;
    StatusSink m_status;
    bool m_bPaused = false;
    bool m_bRewinding = false;
    int m_nMenusOpen = 0;
    int m_nStateSlot = 1;
};
