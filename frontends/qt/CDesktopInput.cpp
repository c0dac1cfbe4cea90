#include "qt/CDesktopInput.h"

#include <QApplication>
#include <QWidget>
#include <string>
#include <utility>

#include "input/CKeyboard.h"
#include "machine/CNesApp.h"
#include "platform/CKeySource.h"
#include "qt/CGamepads.h"
#include "qt/CInputDialog.h"
#include "qt/CQtKeyFilter.h"
#include "qt/CSettings.h"

namespace {
// While no game runs, the pads are still read this often, so a pad plugged in or pulled out
// is told at once.
constexpr int IDLE_PAD_POLL_MS = 100;
}  // namespace

CDesktopInput::CDesktopInput(CNesApp& app, CKeySource& keys, QWidget& window, IMessageService& messages,
                             StatusSink status, CSettings& settings)
    : QObject(&window),
      m_app(app),
      m_keys(keys),
      m_window(window),
      m_messages(messages),
      m_status(std::move(status)),
      m_settings(settings)
{
    m_pKeyFilter = new CQtKeyFilter(keys, window, [&app] { return app.IsRunning(); },
                                    [&app] { return app.IsRunning() && !app.IsPaused(); });
    qApp->installEventFilter(m_pKeyFilter);
    CreateGamepads();
    m_app.Keyboard().SetKeyMap(m_settings.KeyMap());
    m_pKeyFilter->SetRewindKey(m_settings.RewindKey());
    for (int port = 0; port < CGamepads::PORT_COUNT; ++port) {
        m_pGamepads->SetButtonMap(port, m_settings.PadButtons(port));
        m_pGamepads->SetTurboMap(port, m_settings.TurboPad(port));
        m_turboKeys[port] = m_settings.TurboKeyCodes(port);
    }
    m_turbo.SetRate(m_settings.TurboRate());
}

CDesktopInput::~CDesktopInput() = default;

void CDesktopInput::CreateGamepads()
{
    m_pGamepads = std::make_unique<CGamepads>();
    m_pGamepads->SetMessageHandler([this](const std::string& message) { m_status(message); });
    if (!m_pGamepads->IsAvailable()) {
        m_status("Game controllers are unavailable: " + m_pGamepads->Error());
    }
    // While a game runs, the shell's event pump reads the pads.
    connect(&m_padTimer, &QTimer::timeout, this, [this] {
        if (!m_app.IsRunning()) {
            PollGamepads();
        }
    });
    m_padTimer.start(IDLE_PAD_POLL_MS);
}

void CDesktopInput::PollGamepads()
{
    m_pGamepads->Poll(m_window.isActiveWindow());
    if (!m_bLatched) {
        ApplyPads();
    }
}

void CDesktopInput::ApplyPads()
{
    // Set after a present, the buttons hold for the next frame: turbo's pattern is that frame's.
    const int64_t frame = m_app.Frames() + 1;
    for (uint8_t port = 0; port < CGamepads::PORT_COUNT; ++port) {
        m_app.Joypad(port).SetPadButtons(m_pGamepads->Buttons(port) | m_turbo.Buttons(TurboHeld(port), frame));
    }
}

uint8_t CDesktopInput::TurboHeld(int port) const
{
    uint8_t keys[256];
    m_keys.GetState(keys);
    uint8_t held = m_pGamepads->TurboButtons(port);
    for (size_t turbo = 0; turbo < m_turboKeys[port].size(); ++turbo) {
        const uint8_t code = m_turboKeys[port][turbo];
        if (code != 0 && (keys[code] & 0x80) != 0) {
            held |= static_cast<uint8_t>(1u << turbo);
        }
    }
    return held;
}

void CDesktopInput::EndFrame()
{
    m_pKeyFilter->EndFrame();
    // Latched, the pads reach the joypads only now; either way turbo's pattern turns here.
    ApplyPads();
}

void CDesktopInput::SetLatched(bool latched)
{
    m_pKeyFilter->SetLatched(latched);
    m_bLatched = latched;
    ApplyPads();
}

void CDesktopInput::ShowInputSettings()
{
    CInputDialog::PadMaps pads;
    for (int port = 0; port < CGamepads::PORT_COUNT; ++port) {
        pads[port] = m_pGamepads->GetButtonMap(port);
    }
    CInputDialog dialog(m_app.Keyboard().KeyMap(), pads, m_messages, &m_window);
    dialog.SetRewindKey(m_settings.RewindKey());
    CInputDialog::TurboPads turboPads{};
    for (int port = 0; port < CGamepads::PORT_COUNT; ++port) {
        turboPads[port] = m_pGamepads->GetTurboMap(port);
    }
    dialog.SetTurbo(m_turboKeys, turboPads, m_turbo.Rate());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    m_pKeyFilter->SetRewindKey(dialog.RewindKey());
    m_settings.SetRewindKey(dialog.RewindKey());
    m_turboKeys = dialog.TurboKeyCodes();
    turboPads = dialog.TurboPadButtons();
    for (int port = 0; port < CGamepads::PORT_COUNT; ++port) {
        m_pGamepads->SetTurboMap(port, turboPads[port]);
        m_settings.SetTurboKeyCodes(port, m_turboKeys[port]);
        m_settings.SetTurboPad(port, turboPads[port]);
    }
    m_turbo.SetRate(dialog.TurboRate());
    m_settings.SetTurboRate(dialog.TurboRate());
    emit RewindKeyChanged();
    m_app.Keyboard().SetKeyMap(dialog.KeyMap());
    m_settings.SetKeyMap(dialog.KeyMap());
    pads = dialog.PadButtons();
    for (int port = 0; port < CGamepads::PORT_COUNT; ++port) {
        m_pGamepads->SetButtonMap(port, pads[port]);
        m_settings.SetPadButtons(port, pads[port]);
    }
}
