#pragma once
#include <QObject>
#include <QTimer>
#include <array>
#include <memory>

#include "input/CTurbo.h"
#include "qt/StatusSink.h"

class CGamepads;
class CKeySource;
class CNesApp;
class CQtKeyFilter;
class CSettings;
class IMessageService;
class QWidget;

// The desktop's input: the key filter of the window, the game controllers, the turbo buttons,
// the input dialog and their bindings in the settings. Keys and pads reach the joypads as they
// change, or, latched (while a recording runs), only at each present, so the game reads one
// input state per frame as a replay gives it. Turbo's pattern turns at each present. Pads
// plugged in or pulled out, and controllers that cannot be had, are told to status.
class CDesktopInput : public QObject {
    Q_OBJECT
public:
    CDesktopInput(CNesApp& app, CKeySource& keys, QWidget& window, IMessageService& messages, StatusSink status,
                  CSettings& settings);
    ~CDesktopInput() override;

    CQtKeyFilter* KeyFilter() const { return m_pKeyFilter; }
    CGamepads& Gamepads() const { return *m_pGamepads; }

    // Reads the game controllers: at every event pump while a game runs, and a few times a
    // second while none does. Pads read only while the window has the focus.
    void PollGamepads();
    // A frame has been presented.
    void EndFrame();
    void SetLatched(bool latched);
    // View > Input Settings: the dialog, and its bindings into the settings.
    void ShowInputSettings();

signals:
    // The input dialog bound another key to rewind.
    void RewindKeyChanged();

private:
    void CreateGamepads();
    // The pads' buttons and the turbo buttons' pattern of the next frame to the joypads.
    void ApplyPads();
    // The turbo buttons each port holds now, by key or pad: bit 0 A, bit 1 B.
    uint8_t TurboHeld(int port) const;

    CNesApp& m_app;
    CKeySource& m_keys;
    QWidget& m_window;
    IMessageService& m_messages;
    StatusSink m_status;
    CSettings& m_settings;
    CQtKeyFilter* m_pKeyFilter = nullptr;
    std::unique_ptr<CGamepads> m_pGamepads;
    QTimer m_padTimer;
    bool m_bLatched = false;
    CTurbo m_turbo;
    // Each port's keys for turbo A and turbo B; 0 for none.
    std::array<std::array<uint8_t, 2>, 2> m_turboKeys{};
};
