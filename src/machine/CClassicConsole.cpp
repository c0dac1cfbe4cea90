#include "machine/CClassicConsole.h"

#include <optional>
#include <vector>

#include "sound/CSoundUnit.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"
#include "state/MemorySection.h"
#include "state/StateFormat.h"

namespace {
// The sections the classic machine writes itself.
constexpr uint32_t LOOP_TAG = StateTag("LOOP");
using memory_section::CPU_RAM_TAG;
using memory_section::NAME_TABLE_RAM_TAG;
using memory_section::PATTERN_RAM_TAG;
using memory_section::SAVE_RAM_TAG;
}  // namespace

// Everything a state holds, read and checked before any of it reaches the machine. The parts
// are copies of the machine's own, so each part's LoadState reads into its copy.
struct CNesApp::CClassicConsole::CStaging {
    int32_t nCycles = 0;
    int32_t nScanline = 0;
    int64_t nFrames = 0;
    CCpu cpu;
    CPpu ppu;
    CJoypad joypad1;
    CJoypad joypad2;
    std::vector<uint8_t> cpuRam;
    std::vector<uint8_t> nameTableRam;
    std::vector<uint8_t> patternRam;
    std::vector<uint8_t> saveRam;
    std::vector<uint8_t> background;
    // Read only by a machine with sound, from a state that has it.
    std::optional<CSoundUnit::CStaged> sound;
    // False for run-ahead's states, which leave the sound unit as it is.
    bool withSound = true;
};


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

void CNesApp::CClassicConsole::SaveState(CStateWriter& writer, bool withSound) const
{
    SaveLoopState(writer);
    m_app.m_cpu.SaveState(writer);
    SaveMemory(writer, CPU_RAM_TAG, m_app.m_cpuRam.Bytes());
    m_app.m_ppu.SaveState(writer);
    SaveMemory(writer, NAME_TABLE_RAM_TAG, m_app.m_nameTableRam.Bytes());
    if (m_app.m_romInfo.chrRam) {
        SaveMemory(writer, PATTERN_RAM_TAG, m_app.m_chrRom.Bytes());
    }
    if (m_app.m_saveRam.Length() > 0) {
        SaveMemory(writer, SAVE_RAM_TAG, m_app.m_saveRam.Bytes());
    }
    m_app.m_joypad1.SaveState(writer);
    m_app.m_joypad2.SaveState(writer);
    m_app.m_screen.SaveState(writer);
    if (m_app.m_pSound && withSound) {
        m_app.m_pSound->SaveState(writer);
    }
}

bool CNesApp::CClassicConsole::LoadState(CStateReader& reader, bool withSound, std::string& error)
{
    const auto staged = std::make_unique<CStaging>();
    staged->withSound = withSound;
    if (!ReadState(reader, *staged)) {
        error = reader.Error();
        return false;
    }
    ApplyState(*staged);
    return true;
}

bool CNesApp::CClassicConsole::ReadState(CStateReader& reader, CStaging& staged) const
{
    staged.cpu = m_app.m_cpu;
    staged.ppu = m_app.m_ppu;
    staged.joypad1 = m_app.m_joypad1;
    staged.joypad2 = m_app.m_joypad2;
    // The reader keeps the first fault and reads zeros after it, so one check at the end serves.
    ReadLoopState(reader, staged);
    staged.cpu.LoadState(reader);
    ReadMemory(reader, CPU_RAM_TAG, m_app.m_cpuRam.Bytes().size(), staged.cpuRam);
    staged.ppu.LoadState(reader);
    ReadMemory(reader, NAME_TABLE_RAM_TAG, m_app.m_nameTableRam.Bytes().size(), staged.nameTableRam);
    if (m_app.m_romInfo.chrRam) {
        ReadMemory(reader, PATTERN_RAM_TAG, m_app.m_chrRom.Bytes().size(), staged.patternRam);
    }
    if (m_app.m_saveRam.Length() > 0) {
        ReadMemory(reader, SAVE_RAM_TAG, m_app.m_saveRam.Bytes().size(), staged.saveRam);
    }
    staged.joypad1.LoadState(reader);
    staged.joypad2.LoadState(reader);
    CScreen::ReadState(reader, staged.background);
    if (staged.withSound && m_app.m_pSound && reader.HasSection(CSoundUnit::STATE_TAG)) {
        m_app.m_pSound->ReadState(reader, staged.sound.emplace());
    }
    return !reader.Failed();
}

void CNesApp::CClassicConsole::ApplyState(const CStaging& staged)
{
    m_app.m_nCycles = staged.nCycles;
    m_app.m_nScanline = staged.nScanline;
    m_app.m_nFrames = staged.nFrames;
    m_app.m_cpu = staged.cpu;
    m_app.m_cpuRam.Assign(staged.cpuRam);
    m_app.m_nameTableRam.Assign(staged.nameTableRam);
    if (m_app.m_romInfo.chrRam) {
        m_app.m_chrRom.Assign(staged.patternRam);
    }
    m_app.m_saveRam.Assign(staged.saveRam);
    m_app.m_joypad1 = staged.joypad1;
    m_app.m_joypad2 = staged.joypad2;
    // Pattern memory is in place before the PPU decodes it.
    m_app.m_ppu = staged.ppu;
    m_app.m_ppu.RebuildAfterLoad(m_app.m_screen.RestoreState(staged.background));
    // After the loop's counters, which place a sound without a state in the frame.
    // Run-ahead's states leave the sound unit as it is.
    if (m_app.m_pSound && staged.withSound) {
        if (staged.sound) {
            m_app.m_pSound->RestoreState(*staged.sound);
        } else {
            m_app.m_pSound->PowerOnInFrame();
        }
    }
}

void CNesApp::CClassicConsole::SaveLoopState(CStateWriter& writer) const
{
    writer.BeginSection(LOOP_TAG);
    writer.Write32(static_cast<uint32_t>(m_app.m_nCycles));
    writer.Write32(static_cast<uint32_t>(m_app.m_nScanline));
    writer.Write64(static_cast<uint64_t>(m_app.m_nFrames));
    writer.EndSection();
}

void CNesApp::CClassicConsole::ReadLoopState(CStateReader& reader, CStaging& staged)
{
    reader.EnterSection(LOOP_TAG);
    staged.nCycles = static_cast<int32_t>(reader.Read32());
    staged.nScanline = static_cast<int32_t>(reader.Read32());
    staged.nFrames = static_cast<int64_t>(reader.Read64());
    // The loop leaves less than a scanline's cycles, plus one instruction's and an NMI's, in
    // the counter, and never shows scanline 265.
    if (staged.nCycles < 0 || staged.nCycles >= 2 * CNesApp::CYCLES_PER_SCANLINE) {
        reader.Reject("a cycle count out of range");
    }
    if (staged.nScanline < 0 || staged.nScanline >= CNesApp::SCANLINES_PER_FRAME) {
        reader.Reject("a scanline out of range");
    }
    if (staged.nFrames < 0) {
        reader.Reject("a negative frame count");
    }
    reader.LeaveSection();
}
