#include "machine/CClassicConsole.h"

#include "sound/CSoundUnit.h"

bool CNesApp::CClassicConsole::RunPass(bool observed)
{
    m_app.RunClassicPass(observed);
    return m_app.m_bRunning;
}

void CNesApp::CClassicConsole::StartAt(uint16_t pc, uint8_t p, uint16_t sp)
{
    CCpu& cpu = m_app.m_cpu;
    cpu.SetRegisters(cpu.A(), cpu.X(), cpu.Y(), p, sp, pc);
}

uint8_t CNesApp::CClassicConsole::Peek(uint16_t address) const
{
    if (address < 0x2000) {
        return m_app.m_cpuRam.Read(address & 0x07FF);
    }
    return address >= 0x6000 ? m_app.m_pMapper->Read(address) : 0;
}

void CNesApp::CClassicConsole::ShowPicture(std::span<const uint8_t> picture)
{
    m_app.m_screen.PresentCaptured(picture.data(), picture.size());
}

void CNesApp::CClassicConsole::KeepPictures(bool keep)
{
    // The screen copies each presented back buffer.
    m_app.m_screen.SetFrameCapture(keep ? &m_app.m_frameCapture : nullptr);
}

void CNesApp::CClassicConsole::SetAhead(bool ahead)
{
    // The frames ahead leave the sound unit alone: the sound comes from the real timeline.
    m_app.m_bAhead = ahead;
    m_app.m_bus.SetAudio(ahead ? nullptr : m_app.m_pSound.get());
}
