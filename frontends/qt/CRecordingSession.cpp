#include "qt/CRecordingSession.h"

#include <filesystem>
#include <string>
#include <utility>

#include "machine/CNesApp.h"
#include "qt/CDesktopInput.h"
#include "qt/CQtShell.h"

CRecordingSession::CRecordingSession(CNesApp& app, CDesktopInput& input, CQtShell& shell, StatusSink status,
                                     QObject* parent)
    : QObject(parent), m_app(app), m_input(input), m_shell(shell), m_status(std::move(status))
{
}

CRecordingSession::~CRecordingSession()
{
    Stop();
}

void CRecordingSession::Start()
{
    if (!m_app.HasCartridge()) {
        m_status("Cannot record: no game is running");
        return;
    }
    std::string path;
    if (m_recorder.IsRecording() || !m_shell.ChooseRecordingFile(path)) {
        return;
    }
    // From here the input reaches the game only at presents, as the script will replay it.
    m_input.SetLatched(true);
    m_recorder.Start(path, std::filesystem::absolute(m_app.RomPath()).string(), m_app.Machine(), m_app.Frames(), PortOneButtons(), m_app.SaveState());
    emit RecordingChanged(true);
    m_status("Recording the input into " + path);
}

void CRecordingSession::Stop()
{
    Finish("Recording saved in ");
}

void CRecordingSession::StopAtRewind()
{
    Finish("The rewind ended the recording; it is saved in ");
}

void CRecordingSession::Finish(const std::string& saved)
{
    if (!m_recorder.IsRecording()) {
        return;
    }
    m_input.SetLatched(false);
    std::string error;
    if (m_recorder.Stop(error)) {
        m_status(saved + m_recorder.Path());
    } else {
        m_status("Cannot save the recording: " + error);
    }
    emit RecordingChanged(false);
}

void CRecordingSession::OnFrame()
{
    if (m_recorder.IsRecording()) {
        m_recorder.Record(m_app.Frames(), PortOneButtons());
    }
}

void CRecordingSession::OnReset()
{
    if (!m_recorder.IsRecording()) {
        return;
    }
    // A power-on starts the recording afresh; a reset that keeps the memory is one of its inputs.
    if (m_app.ResetPowersOn()) {
        m_recorder.Restart(0, PortOneButtons(), {});
    } else {
        m_recorder.RecordReset(m_app.Frames());
    }
}

void CRecordingSession::RestartAtState()
{
    if (m_recorder.IsRecording()) {
        m_recorder.Restart(m_app.Frames(), PortOneButtons(), m_app.SaveState());
    }
}

uint8_t CRecordingSession::PortOneButtons() const
{
    // The keyboard copies the key source's state before each instruction; taking the copy
    // now changes nothing the game sees.
    m_app.Keyboard().Poll();
    return m_app.Joypad(0).Buttons();
}
