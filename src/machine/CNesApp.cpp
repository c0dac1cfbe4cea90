#include "machine/CNesApp.h"

#include <optional>
#include <string>

#include "machine/CAccurateConsole.h"
#include "machine/CClassicConsole.h"
#include "machine/IMachineEvents.h"
#include "machine/IMachineObserver.h"
#include "cart/CCartridge.h"
#include "cart/CMapper0.h"
#include "cart/RomImage.h"
#include "core/IPpuPort.h"
#include "input/NesKey.h"
#include "platform/IShell.h"
#include "sound/CSoundUnit.h"
#include "state/Fnv1a.h"

namespace {
constexpr int32_t SAVE_RAM_SIZE = 8192;
constexpr int32_t CPU_RAM_SIZE = 2048;
constexpr int32_t NAME_TABLE_RAM_SIZE = 2048;
constexpr uint8_t CONTROL_NMI_ENABLE = 0x80;

// The accurate machine's cartridge from the file at path, or from image (named by imageName's
// last part) when there is one.
std::unique_ptr<CCartridge> LoadCartridge(const std::string& path, std::optional<std::span<const uint8_t>> image,
                                          const std::string& imageName, std::string& error)
{
    if (!image) {
        return CCartridge::LoadFile(path, error);
    }
    const size_t slash = imageName.find_last_of('/');
    return CCartridge::Load(*image, imageName.substr(slash == std::string::npos ? 0 : slash + 1), error);
}
}  // namespace

CNesApp::CNesApp() : m_timeline(m_states, m_screen), m_pClassicConsole(std::make_unique<CClassicConsole>(*this)) {}

CNesApp::~CNesApp() = default;

void CNesApp::SetPlatform(IShell* shell, CDisplayDevice* display, CKeySource* keys)
{
    m_pShell = shell;
    m_screen.SetPlatform(display, shell);
    m_keyboard.SetPlatform(keys);
}

bool CNesApp::SetAudioSink(IAudioSink* sink, std::string& error)
{
    m_pSound.reset();
    if (!sink) {
        return true;
    }
    auto sound = std::make_unique<CSoundUnit>(*sink, CYCLES_PER_SCANLINE, SCANLINES_PER_FRAME, VBLANK_SCANLINE);
    if (!sound->Open(error)) {
        return false;
    }
    sound->SetClock(&m_nCycles, &m_nScanline);
    m_pSound = std::move(sound);
    return true;
}

void CNesApp::FlushSound()
{
    if (m_pSound) {
        m_pSound->Flush();
    }
}

std::string CNesApp::OnFileOpen()
{
    std::string path;
    if (m_pShell->ChooseRomFile(path) && PowerOn(path)) {
        return path;
    }
    return std::string();
}

bool CNesApp::PowerOn(const std::string& path)
{
    return PowerOnChosen(path, std::nullopt, path);
}

bool CNesApp::PowerOnImage(std::span<const uint8_t> image, const std::string& path, const std::string& imageName)
{
    return PowerOnChosen(path, image, imageName);
}

bool CNesApp::PowerOnChosen(const std::string& path, std::optional<std::span<const uint8_t>> image,
                            const std::string& imageName)
{
    if (m_nextKind == MachineKind::Accurate) {
        std::string error;
        auto cartridge = LoadCartridge(path, image, imageName, error);
        return PowerOnAccurate(std::move(cartridge), path, error);
    }
    return image ? PowerOnClassicImage(*image, path) : PowerOnClassicFile(path);
}

bool CNesApp::PowerOnClassicFile(const std::string& path)
{
    // A header that cannot be used ends the power-on before anything is touched, so a
    // running machine goes on as it was.
    if (!ReadRomHeader(path, m_romInfo, *m_pShell)) {
        return false;
    }
    SizeCartridge();
    if (!LoadRomImage(path, m_romInfo.prgSize, m_prgRom, m_romInfo.chrSize, m_chrRom,
                      m_romInfo.trainer, m_romInfo.chrRam, *m_pShell)) {
        // The file went away between the two passes and the old cartridge's memory is
        // already freed.
        DropCartridge();
        return false;
    }
    m_image.clear();
    return FinishPowerOn(path);
}

bool CNesApp::PowerOnClassicImage(std::span<const uint8_t> image, const std::string& path)
{
    if (!ReadRomHeader(image, m_romInfo, *m_pShell)) {
        return false;
    }
    SizeCartridge();
    LoadRomImage(image, m_romInfo.prgSize, m_prgRom, m_romInfo.chrSize, m_chrRom, m_romInfo.trainer,
                 m_romInfo.chrRam);
    // Reset's copy (a reset hands the copy itself in).
    if (image.data() != m_image.data()) {
        m_image.assign(image.begin(), image.end());
    }
    return FinishPowerOn(path);
}

bool CNesApp::PowerOnClassicAgain()
{
    // Copied: a power-on that fails clears the path.
    const std::string path = m_strRomPath;
    return m_image.empty() ? PowerOnClassicFile(path) : PowerOnClassicImage(m_image, path);
}

void CNesApp::SizeCartridge()
{
    m_prgRom.Resize(m_romInfo.prgSize);
    m_chrRom.Resize(m_romInfo.chrSize);
    m_saveRam.Resize(m_romInfo.battery ? SAVE_RAM_SIZE : 0);
}

bool CNesApp::FinishPowerOn(const std::string& name)
{
    // The machine that ran writes its battery RAM first, even when this power-on ends the program.
    StopConsole();
    m_cpuRam.Resize(CPU_RAM_SIZE);
    m_nameTableRam.Resize(NAME_TABLE_RAM_SIZE);
    if (m_romInfo.mapperNumber != 0) {
        m_pShell->ShowMessage("Unsupported Mapper");
        // The old cartridge's memory already holds the new image's.
        DropCartridge();
        if (m_pEvents) {
            m_pEvents->OnUnsupportedMapper();
        }
        return false;
    }
    m_strRomPath = name;
    m_nCartridgeHash = Fnv1a64(m_prgRom.Bytes());
    if (!m_romInfo.chrRam) {
        m_nCartridgeHash = Fnv1a64(m_chrRom.Bytes(), m_nCartridgeHash);
    }
    PowerOnClassic();
    StartRunning();
    return true;
}

void CNesApp::DropCartridge()
{
    EjectCartridge();
    m_nCartridgeHash = 0;
    m_strRomPath.clear();
    m_bRunning = false;
}

void CNesApp::StartRunning()
{
    m_bRunning = true;
    m_states.Attach(m_pConsole, m_nCartridgeHash);
    m_timeline.Restart();
    m_keyboard.Init();
    m_joypad1.Attach(&m_keyboard, 0);
    m_joypad2.Attach(&m_keyboard, 1);
}

void CNesApp::PowerOnClassic()
{
    m_pConsole = m_pClassicConsole.get();
    m_screen.SetPictureMode(false);
    m_pMapper = std::make_unique<CMapper0>(&m_prgRom, &m_chrRom, &m_saveRam, m_romInfo.prgSize,
                                           m_romInfo.chrRam);
    m_ppu.PowerOn(m_cpuRam, m_nameTableRam, m_romInfo.verticalMirroring, m_pMapper.get(), &m_screen);
    m_bus.Connect(&m_cpuRam, m_pMapper.get(), &m_ppu, &m_joypad1, &m_joypad2);
    m_bus.SetAudio(m_pSound.get());
    if (m_pSound) {
        m_pSound->PowerOn(m_pMapper.get());
    }
    m_cpu.SetBus(&m_bus);
    m_nCycles = 0;
    if (m_screen.Init() != 0) {
        m_pShell->ShowMessage("screen not initialized");
    }
    m_nScanline = 0;
    m_nFrames = 0;
    m_cpu.Reset();
}

bool CNesApp::PowerOnAccurate(std::unique_ptr<CCartridge> cartridge, const std::string& path,
                              const std::string& error)
{
    if (!cartridge) {
        m_pShell->ShowMessage("Cannot use " + path + ": " + error);
        return false;
    }
    EjectCartridge();
    m_strRomPath = path;
    m_nCartridgeHash = cartridge->Hash();
    m_pAccurateConsole = std::make_unique<CAccurateConsole>(static_cast<IConsoleHost&>(*this), m_screen, m_pSound.get());
    const std::vector<std::string> notices =
        m_pAccurateConsole->PowerOn(std::move(cartridge), m_joypad1, m_joypad2, m_saveRamPath, m_saveFolder);
    m_pConsole = m_pAccurateConsole.get();
    if (m_screen.Init() != 0) {
        m_pShell->ShowMessage("screen not initialized");
    }
    m_screen.SetPictureMode(true);
    StartRunning();
    TellCartridge(notices);
    return true;
}

void CNesApp::TellCartridge(const std::vector<std::string>& notices)
{
    if (!m_pEvents) {
        return;
    }
    std::string text;
    for (const std::string& notice : notices) {
        text += (text.empty() ? "" : "; ") + notice;
    }
    m_pEvents->OnCartridgeNotice(text);
}

MachineKind CNesApp::Machine() const
{
    return m_pConsole ? m_pConsole->Kind() : m_nextKind;
}

int64_t CNesApp::Frames() const
{
    return m_pConsole ? m_pConsole->Frames() : m_nFrames;
}

bool CNesApp::FlushSaveRam()
{
    if (m_pConsole) {
        m_bSaveRamWritten = m_pConsole->FlushSaveRam();
    }
    return m_bSaveRamWritten;
}

void CNesApp::SaveRamNotWritten(const std::string& error)
{
    if (m_pEvents) {
        m_pEvents->OnSaveRamNotWritten(error);
    }
}

void CNesApp::OnToggleFullScreen()
{
    m_screen.ToggleFullScreen();
}

bool CNesApp::Reset()
{
    if (!m_pConsole || !m_pConsole->Reset()) {
        return false;
    }
    m_bRunning = true;
    return true;
}

bool CNesApp::ResetPowersOn() const
{
    return m_pConsole && m_pConsole->ResetPowersOn();
}

int CNesApp::Run()
{
    int code = 0;
    for (;;) {
        const bool executing = m_bRunning && !m_bPaused;
        bool waiting = !executing;
        if (executing && m_timeline.IsRewinding()) {
            // With nothing to go back to, the loop waits as a paused one does.
            waiting = !m_timeline.StepBack();
        } else if (executing) {
            ExecutePass();
        }
        // Events are taken after every pass while running (each scanline of the classic machine,
        // which includes every present; each frame of the accurate one); a stopped, paused or
        // idle machine waits for the next event instead.
        if (!m_pShell->TakeEvents(waiting, code)) {
            m_nExitCode = code;
            return ExitInstance();
        }
        if (m_bRunning && m_bPaused) {
            // Held still, the game still answers Escape and F1 after each batch of events.
            PollKeys();
        }
    }
}

CNesApp::FrameResult CNesApp::RunFrame()
{
    if (!m_pConsole || !m_bRunning || m_bPaused) {
        return FrameResult::Idle;
    }
    if (m_timeline.IsRewinding()) {
        return m_timeline.StepBack() ? FrameResult::Presented : FrameResult::Idle;
    }
    while (!ExecutePass()) {
        if (!m_bRunning) {
            return FrameResult::Stopped;
        }
    }
    return FrameResult::Presented;
}

bool CNesApp::ExecutePass()
{
    const int64_t frames = Frames();
    RunPass(m_pObserver != nullptr);
    if (!m_bRunning) {
        ReportStop();
        return false;
    }
    if (Frames() == frames) {
        return false;
    }
    AfterFrame();
    return true;
}

void CNesApp::RunPass(bool observed)
{
    m_bRunning = m_pConsole->RunPass(observed);
}

void CNesApp::RunClassicPass(bool observed)
{
    if (observed) {
        RunScanline<true>();
    } else {
        RunScanline<false>();
    }
}

void CNesApp::AfterFrame()
{
    // Frames run ahead are rolled back: neither their instructions nor a stop in them count.
    const uint64_t instructions = m_nInstructions;
    m_timeline.AfterFrame();
    m_nInstructions = instructions;
    m_bRunning = true;
}

int CNesApp::ExitInstance()
{
    EjectCartridge();
    return m_nExitCode;
}

void CNesApp::StopConsole()
{
    FlushSaveRam();
    // The count stays readable after the cartridge has gone.
    m_nFrames = Frames();
    m_pConsole = nullptr;
    m_states.Attach(nullptr, m_nCartridgeHash);
    m_pAccurateConsole.reset();
}

void CNesApp::EjectCartridge()
{
    StopConsole();
    m_bus.DetachCartridge();
    m_ppu.DetachCartridge();
    if (m_pSound) {
        m_pSound->DetachCartridge();
    }
    m_pMapper.reset();
}

uint8_t CNesApp::CpuOpcode() const
{
    return m_pConsole ? m_pConsole->Opcode() : 0;
}

uint16_t CNesApp::CpuPc() const
{
    return m_pConsole ? m_pConsole->PC() : 0;
}

uint8_t CNesApp::PeekMemory(uint16_t address) const
{
    return m_pConsole ? m_pConsole->Peek(address) : 0;
}

uint8_t CNesApp::PeekNameTable(uint16_t address) const
{
    return m_pConsole ? m_pConsole->PeekNameTable(address) : 0;
}

void CNesApp::StartAt(uint16_t pc)
{
    constexpr uint8_t ENTRY_P = 0x24;
    constexpr uint16_t ENTRY_SP = 0x01FD;
    if (m_pConsole) {
        m_pConsole->StartAt(pc, ENTRY_P, ENTRY_SP);
    }
}

template <bool kObserved>
void CNesApp::RunScanline()
{
    do {
        m_keyboard.Poll();
        HandleKeys();
        if constexpr (kObserved) {
            const uint8_t opcode = m_cpu.FetchOpcode();
            m_pObserver->BeforeStep(m_cpu, opcode, m_nCycles, m_nScanline);
            m_bRunning = m_cpu.Execute(m_nCycles);
        } else {
            m_bRunning = m_cpu.Step(m_nCycles);
        }
        m_nInstructions += m_bRunning ? 1 : 0;
    } while (m_bRunning && m_nCycles < CYCLES_PER_SCANLINE);
    if (m_nCycles >= CYCLES_PER_SCANLINE) {
        CountScanline();
    }
}

void CNesApp::PollKeys()
{
    m_keyboard.Poll();
    HandleKeys();
}

inline void CNesApp::HandleKeys()
{
    if (m_keyboard.IsKeyDown(NES_KEY_QUIT)) {
        m_keyboard.Release();
        m_pShell->PostQuit(0);
        return;
    }
    const bool screenshotDown = m_keyboard.IsKeyDown(NES_KEY_SCREENSHOT) != 0;
    if (screenshotDown && !m_bScreenshotKeyHeld) {
        SaveScreenshot();
    }
    m_bScreenshotKeyHeld = screenshotDown;
}

void CNesApp::SaveScreenshot()
{
    if (m_screen.SaveScreenshot() && m_pEvents) {
        m_pEvents->OnScreenshotSaved(CScreen::SCREENSHOT_FILE);
    }
}

void CNesApp::ReportStop()
{
    if (m_pEvents) {
        m_pEvents->OnStopped(CpuOpcode(), CpuPc());
    }
}

void CNesApp::CountScanline()
{
    m_nCycles -= CYCLES_PER_SCANLINE;
    ++m_nScanline;
    if (m_nScanline == VBLANK_SCANLINE) {
        ++m_nFrames;
        if (m_pSound && !m_bAhead) {
            m_pSound->EndFrame();
        }
        m_ppu.StartVBlank();
        if (m_ppu.ReadRegister(ppu_register::CONTROL) & CONTROL_NMI_ENABLE) {
            m_cpu.Nmi(m_nCycles);
            if (m_pObserver) {
                m_pObserver->AfterNmi();
            }
        }
    }
    if (m_nScanline == SCANLINES_PER_FRAME) {
        m_nScanline = 0;
        m_ppu.EndVBlank();
    }
}

std::vector<uint8_t> CNesApp::SaveState() const
{
    return m_states.Save(true);
}

bool CNesApp::LoadState(std::span<const uint8_t> bytes, std::string& error)
{
    return Loaded(m_states.Load(bytes, true, error));
}

bool CNesApp::Loaded(bool loaded)
{
    // A loaded state runs, even after the CPU had stopped the machine.
    m_bRunning = m_bRunning || loaded;
    return loaded;
}

bool CNesApp::SaveStateFile(const std::string& path, std::string& error) const
{
    return m_states.SaveFile(path, error);
}

bool CNesApp::LoadStateFile(const std::string& path, std::string& error)
{
    return Loaded(m_states.LoadFile(path, error));
}
