#include "machine/CAccurateConsole.h"

#include <cstdio>
#include <cstring>

#include "cart/CCartridge.h"
#include "display/CScreen.h"
#include "dotppu/CDotPpu.h"
#include "machine/IConsoleHost.h"
#include "sound/CSoundUnit.h"
#include "state/CStateReader.h"

namespace {
// The picture: a 16-bit colour and emphasis code per pixel.
constexpr size_t PICTURE_PIXELS = static_cast<size_t>(CScreen::PICTURE_WIDTH) * CScreen::PICTURE_HEIGHT;
constexpr size_t PICTURE_BYTES = sizeof(uint16_t) * PICTURE_PIXELS;
// The NTSC machine's frames a second: the picture unit's dot clock (the 236.25/11 MHz master
// clock over 4) over a frame's dots, less the one every other frame skips.
constexpr double NTSC_FRAMES_PER_SECOND = 236'250'000.0 / 11 / 4 / (CDotPpu::LINE_DOTS * CDotPpu::LINES - 0.5);

void PrintLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}
}  // namespace

CAccurateConsole::CAccurateConsole(IConsoleHost& host, CScreen& screen, CSoundUnit* sound)
    : m_host(host), m_screen(screen), m_pSound(sound), m_shownPicture(PICTURE_PIXELS)
{
}

std::vector<std::string> CAccurateConsole::PowerOn(std::unique_ptr<CCartridge> cartridge, const CJoypad& joypad1,
                                                   const CJoypad& joypad2, const std::string& saveRamFile,
                                                   const std::string& saveFolder)
{
    std::vector<std::string> notices = {cartridge->Description()};
    OpenBattery(*cartridge, saveRamFile, saveFolder, notices);
    if (const std::string timing = cartridge->TimingNotice(); !timing.empty()) {
        PrintLine(timing);
        notices.push_back(timing);
    }
    m_machine.PowerOn(std::move(cartridge), joypad1, joypad2);
    return notices;
}

void CAccurateConsole::OpenBattery(CCartridge& cartridge, const std::string& saveRamFile,
                                   const std::string& saveFolder, std::vector<std::string>& notices)
{
    if (!cartridge.HasBattery()) {
        return;
    }
    std::string path = saveRamFile;
    if (path.empty() && !saveFolder.empty()) {
        path = saveFolder + "/" + CBatteryFile::FileName(cartridge.Name(), cartridge.Hash());
    }
    std::string error;
    if (!m_battery.Open(path, cartridge.PrgRam(), NTSC_FRAMES_PER_SECOND, error)) {
        PrintLine(error);
        notices.push_back(error);
    } else if (m_battery.Loaded()) {
        notices.push_back("save loaded");
    }
}

bool CAccurateConsole::RunPass(bool /*observed*/)
{
    // Keys are looked at once a frame: the joypads read the state the last present left.
    m_host.PollKeys();
    const uint64_t before = m_machine.Instructions();
    const bool running = m_machine.RunFrame();
    m_host.CountInstructions(m_machine.Instructions() - before);
    if (running) {
        EndFrame();
    }
    return running;
}

void CAccurateConsole::EndFrame()
{
    if (m_pSound && !m_bAhead) {
        m_pSound->PlayFrame(m_machine.Apu());
    }
    m_screen.PresentPicture(m_machine.Picture());
    if (!m_bAhead) {
        std::string error;
        ReportWrite(m_battery.OnFrame(m_machine.Cartridge().Board().CpuBanks(), error), error);
    }
}

void CAccurateConsole::SetAhead(bool ahead)
{
    bool& written = m_machine.Cartridge().Board().CpuBanks().written;
    if (ahead) {
        m_bWrittenBeforeAhead = written;
    } else {
        written = m_bWrittenBeforeAhead;
    }
    m_bAhead = ahead;
}

bool CAccurateConsole::ReportWrite(bool written, const std::string& error)
{
    if (!written) {
        PrintLine(error);
        m_host.SaveRamNotWritten(error);
    }
    return written;
}

bool CAccurateConsole::Reset()
{
    m_machine.Reset();
    return true;
}

std::span<const uint8_t> CAccurateConsole::Picture() const
{
    return {reinterpret_cast<const uint8_t*>(m_machine.Picture()), PICTURE_BYTES};
}

void CAccurateConsole::ShowPicture(std::span<const uint8_t> picture)
{
    if (picture.size() != PICTURE_BYTES) {
        return;
    }
    std::memcpy(m_shownPicture.data(), picture.data(), PICTURE_BYTES);
    m_screen.ShowPicture(m_shownPicture.data());
}

void CAccurateConsole::SaveState(CStateWriter& writer, bool /*withSound*/) const
{
    // The machine's own sections hold its audio unit.
    m_machine.SaveState(writer);
}

bool CAccurateConsole::LoadState(CStateReader& reader, bool /*withSound*/, std::string& error)
{
    const auto staged = std::make_unique<CAccurateMachine::CStaged>();
    if (!m_machine.ReadState(reader, *staged)) {
        error = reader.Error();
        return false;
    }
    m_machine.ApplyState(*staged);
    return true;
}

bool CAccurateConsole::FlushSaveRam()
{
    m_battery.Written(m_machine.Cartridge().Board().CpuBanks());
    std::string error;
    return ReportWrite(m_battery.Flush(error), error);
}
