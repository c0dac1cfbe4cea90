#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cart/CMapper.h"
#include "cart/RomInfo.h"
#include "core/CByteBuffer.h"
#include "core/CCpu.h"
#include "core/CMemoryBus.h"
#include "display/CScreen.h"
#include "input/CJoypad.h"
#include "input/CKeyboard.h"
#include "machine/CSaveStates.h"
#include "machine/CTimeline.h"
#include "machine/IConsoleHost.h"
#include "machine/MachineKind.h"
#include "ppu/CPpu.h"

class CAccurateConsole;
class CCartridge;
class IConsole;
class CDisplayDevice;
class CKeySource;
class IShell;
class IAudioSink;
class IMachineEvents;
class IMachineObserver;
class CSoundUnit;

// The machine: owns every emulator component, powers them on from an iNES image and runs
// the main loop, which takes window events after each pass of the running machine (a scanline
// of the classic machine, a frame of the accurate one). The classic machine's parts are its
// own members; the machine that runs, classic or accurate, is reached through one console
// chosen at power-on.
class CNesApp : private IConsoleHost {
public:
    static constexpr int32_t CYCLES_PER_SCANLINE = 115;
    static constexpr int32_t VBLANK_SCANLINE = 240;
    static constexpr int32_t SCANLINES_PER_FRAME = 265;
    // The process exit status after "Unsupported Mapper", with which the frontend ends.
    static constexpr int EXIT_UNSUPPORTED_MAPPER = 1;

    CNesApp();
    ~CNesApp();
    CNesApp(const CNesApp&) = delete;
    CNesApp& operator=(const CNesApp&) = delete;

    // The platform's shell, display device and key source; set once before anything else.
    void SetPlatform(IShell* shell, CDisplayDevice* display, CKeySource* keys);
    // An optional observer of every step (null for none).
    void SetObserver(IMachineObserver* observer) { m_pObserver = observer; }
    // Where the machine's notices go (null for none).
    void SetEvents(IMachineEvents* events) { m_pEvents = events; }
    // The sound: the machine's own sound unit listens to the audio registers and hands each
    // frame's sound to sink (null for none: then the machine spends nothing on sound). Set
    // before the power-on. False, with the reason in error, when the sound cannot be made;
    // the machine then has none.
    bool SetAudioSink(IAudioSink* sink, std::string& error);
    // The sound has ended: what the sound unit still holds goes to the sink.
    void FlushSound();
    // The sound unit; null without a sink.
    const CSoundUnit* Sound() const { return m_pSound.get(); }

    // The machine the next power-on builds (classic until told otherwise); the one running
    // stays until then.
    void SetMachine(MachineKind kind) { m_nextKind = kind; }
    // The machine running now, or the one the next power-on builds while none runs.
    MachineKind Machine() const;

    // Battery saves of the accurate machine: the file for the next power-on (the headless
    // runner's --save-ram), else one per cartridge in folder (empty: none, the default).
    void SetSaveRamFile(const std::string& path) { m_saveRamPath = path; }
    void SetSaveFolder(const std::string& folder) { m_saveFolder = folder; }
    // Writes the battery RAM's file now if the game changed the RAM since it was last written.
    // False when the file could not be written, now or when the last cartridge left the
    // machine (the events have been told why).
    bool FlushSaveRam();

    // File > Open: choose an image, then power on from it. Returns the image's path when the
    // power-on succeeded, else an empty string.
    std::string OnFileOpen();
    // Power-on from the image at path (the open command after its dialog). Returns false
    // when the image could not be used and the machine was left as it was.
    bool PowerOn(const std::string& path);
    // The same from an image in memory (one read out of an archive): path stands for its file
    // (RomPath), and imageName, the image's own file name, names its battery save, so that a
    // zipped and an unzipped copy share it. The machine keeps a copy for the classic Reset.
    bool PowerOnImage(std::span<const uint8_t> image, const std::string& path, const std::string& imageName);
    // Alt+Enter.
    void OnToggleFullScreen();
    // The console's Reset button: the classic machine powers on again from the image of the
    // last power-on (false as PowerOn, or when there was none); the accurate machine restarts
    // its CPU and picture unit and keeps its memory.
    bool Reset();
    // The running machine's Reset powers it on again (the classic machine's does); false while
    // no cartridge is in.
    bool ResetPowersOn() const;
    // A paused machine executes nothing, and its loop waits for events as while it is stopped.
    void SetPaused(bool paused) { m_bPaused = paused; }
    bool IsPaused() const { return m_bPaused; }

    // Rewind and run-ahead.
    CTimeline& Timeline() { return m_timeline; }
    const CTimeline& Timeline() const { return m_timeline; }

    // Save states. A state holds the whole running machine and names the cartridge by
    // CartridgeHash; a state of one machine is refused by the other. The classic machine's
    // holds the loop's counters, the CPU, its RAM, the PPU with its video memory and the
    // background surface it draws into, the joypads, the cartridge's pattern RAM and save RAM,
    // and the sound when the machine has any: a machine without sound ignores a state's sound,
    // and one with sound powers its audio unit on afresh for a state without. The accurate
    // machine's holds its own sections, its audio unit among them.
    std::vector<uint8_t> SaveState() const;
    // Takes the machine to a state saved from the same cartridge and sets it running. All of
    // the state is read and checked before any of it is applied: for a state that cannot be
    // trusted, false, with the reason in error, and the machine exactly as it was.
    bool LoadState(std::span<const uint8_t> bytes, std::string& error);
    // The same through a file; the file is replaced atomically.
    bool SaveStateFile(const std::string& path, std::string& error) const;
    bool LoadStateFile(const std::string& path, std::string& error);

    // The main loop: takes window events through the shell and, while running, runs the
    // machine one pass at a time (the classic machine executes instructions and turns their
    // cycles into scanlines and frames; the accurate one runs a frame), with rewind and
    // run-ahead after each presented frame. Returns ExitInstance's result once the quit
    // message has been taken.
    int Run();
    // What RunFrame did.
    enum class FrameResult {
        // A frame was presented: run, or taken back one step by rewind.
        Presented,
        // The CPU stopped the machine (the events have been told where).
        Stopped,
        // Nothing ran: no cartridge, a stopped or paused machine, or rewind at its oldest frame.
        Idle,
    };
    // For a frontend that drives the machine itself: runs loop passes, as Run does, until a frame
    // has been presented or the machine stops, without taking window events or waiting.
    FrameResult RunFrame();
    // Ejects the cartridge and returns the quit message's exit code.
    int ExitInstance();

    bool IsRunning() const { return m_bRunning; }
    // The classic machine's loop counters.
    int32_t Cycles() const { return m_nCycles; }
    int32_t Scanline() const { return m_nScanline; }
    // Frames presented since the power-on; a loaded state brings its own count. After the
    // cartridge has gone, the count it reached.
    int64_t Frames() const;
    // A cartridge is in the machine: it was powered on and its loop has not ended.
    bool HasCartridge() const { return m_pConsole != nullptr; }
    // The cartridge's identity: FNV-1a 64 of its PRG ROM, then its CHR ROM if it has one.
    uint64_t CartridgeHash() const { return m_nCartridgeHash; }
    const std::string& RomPath() const { return m_strRomPath; }
    const RomInfo& GetRomInfo() const { return m_romInfo; }
    CCpu& Cpu() { return m_cpu; }
    // The running machine's CPU: where it stopped (its opcode and address), and an automated
    // entry point for test cartridges (PC set, P $24, SP $01FD).
    uint8_t CpuOpcode() const;
    uint16_t CpuPc() const;
    void StartAt(uint16_t pc);
    // Memory as the CPU reads it (RAM and cartridge space; the registers between answer 0) and
    // the name tables as the picture processor reads them, without touching anything: for
    // tools that watch a running program, as the test-cartridge runner does.
    uint8_t PeekMemory(uint16_t address) const;
    uint8_t PeekNameTable(uint16_t address) const;
    CPpu& Ppu() { return m_ppu; }
    CMemoryBus& Bus() { return m_bus; }
    CScreen& Screen() { return m_screen; }
    CKeyboard& Keyboard() { return m_keyboard; }
    // The joypad of port 0 ($4016) or port 1 ($4017).
    CJoypad& Joypad(uint8_t port) { return port == 0 ? m_joypad1 : m_joypad2; }
    // Instructions executed since the application started, for run statistics.
    uint64_t Instructions() const { return m_nInstructions; }

private:
    class CClassicConsole;

    // One loop pass of the running machine: a frame of the accurate machine, a scanline of the
    // classic one.
    void RunPass(bool observed);
    // A loop pass and what follows it: the stop reported, or the timeline's work after a
    // presented frame. True when a frame was presented.
    bool ExecutePass();
    // A frame has been presented: the timeline's work after it.
    void AfterFrame();
    // A state was loaded (loaded true): the machine runs. Returns loaded.
    bool Loaded(bool loaded);
    // The running console writes its battery RAM and goes; the cartridge stays in the classic
    // machine's members.
    void StopConsole();
    // The console goes, the bus, the PPU and the sound let go of the classic cartridge, which is
    // then destroyed.
    void EjectCartridge();
    // The console's host: the keys, and the instructions it executed.
    void PollKeys() override;
    void CountInstructions(uint64_t count) override { m_nInstructions += count; }
    void SaveRamNotWritten(const std::string& error) override;
    // Escape quits; F1 writes the screenshot once per press.
    void HandleKeys();
    // Power-on from the file at path, or from image when there is one (imageName names it): the
    // one place that chooses which machine runs.
    bool PowerOnChosen(const std::string& path, std::optional<std::span<const uint8_t>> image,
                       const std::string& imageName);
    // Null cartridge: the loader's error is shown and nothing changes.
    bool PowerOnAccurate(std::unique_ptr<CCartridge> cartridge, const std::string& path, const std::string& error);
    // The accurate machine's lines about its cartridge, as one notice.
    void TellCartridge(const std::vector<std::string>& notices);
    // The classic machine's power-on from a file or from an image in memory.
    bool PowerOnClassicFile(const std::string& path);
    bool PowerOnClassicImage(std::span<const uint8_t> image, const std::string& path);
    // The classic machine's Reset: a power-on from the image of the last one.
    bool PowerOnClassicAgain();
    // Nothing is left to run, and nothing may point at the cartridge's memory.
    void DropCartridge();
    // The power-on's steps: the cartridge's memories sized from the header, the rest after the
    // image pass.
    void SizeCartridge();
    bool FinishPowerOn(const std::string& name);
    void PowerOnClassic();
    void StartRunning();
    void SaveScreenshot();
    // The CPU has stopped the machine.
    void ReportStop();

    // The classic machine's loop: passes until a scanline has been counted or the machine stops.
    void RunClassicPass(bool observed);
    template <bool kObserved>
    void RunScanline();
    // Loop steps 7 to 9: one scanline, vertical blank with its NMI, and the frame's wrap.
    void CountScanline();

    CScreen m_screen;
    CKeyboard m_keyboard;
    bool m_bRunning = false;
    int32_t m_nCycles = 0;
    int32_t m_nScanline = 0;
    RomInfo m_romInfo;
    CByteBuffer m_prgRom;
    CByteBuffer m_chrRom;
    CByteBuffer m_saveRam;
    CByteBuffer m_cpuRam;
    CByteBuffer m_nameTableRam;
    CJoypad m_joypad1;
    CJoypad m_joypad2;
    std::unique_ptr<CMapper> m_pMapper;
    MachineKind m_nextKind = MachineKind::Classic;
    CPpu m_ppu;
    CMemoryBus m_bus;
    CCpu m_cpu;

    IShell* m_pShell = nullptr;
    IMachineObserver* m_pObserver = nullptr;
    IMachineEvents* m_pEvents = nullptr;
    std::unique_ptr<CSoundUnit> m_pSound;
    int m_nExitCode = 0;
    bool m_bScreenshotKeyHeld = false;
    uint64_t m_nInstructions = 0;
    int64_t m_nFrames = 0;
    bool m_bPaused = false;
    // Run-ahead's frames are running on the classic machine: no sound.
    bool m_bAhead = false;
    // The last present's back buffer (classic machine).
    std::vector<uint8_t> m_frameCapture;
    uint64_t m_nCartridgeHash = 0;
    std::string m_strRomPath;
    // The image of a power-on from memory; empty after one from a file.
    std::vector<uint8_t> m_image;
    std::string m_saveRamPath;
    std::string m_saveFolder;
    // The last write of the battery RAM's file that was due succeeded.
    bool m_bSaveRamWritten = true;
    // The running console's save states, and its rewind and run-ahead.
    CSaveStates m_states;
    CTimeline m_timeline;
    // The classic machine's console over the members above, the accurate machine's console built
    // at its power-on, and the one running (null while no cartridge is in).
    std::unique_ptr<CClassicConsole> m_pClassicConsole;
    std::unique_ptr<CAccurateConsole> m_pAccurateConsole;
    IConsole* m_pConsole = nullptr;
};
