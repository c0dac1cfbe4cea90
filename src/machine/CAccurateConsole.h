#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "accurate/CAccurateMachine.h"
#include "cart/CBatteryFile.h"
#include "machine/IConsole.h"

class CCartridge;
class CJoypad;
class CScreen;
class CSoundUnit;
class IConsoleHost;

// The accurate machine as CNesApp runs it: the machine with its cartridge, the battery file that
// keeps the cartridge's save RAM, and the machine's pictures and sound taken a frame at a time.
class CAccurateConsole final : public IConsole {
public:
    // Pictures go to screen, each frame's sound to sound (null for none).
    CAccurateConsole(IConsoleHost& host, CScreen& screen, CSoundUnit* sound);

    // Binds the cartridge's battery RAM to its file and loads it, then plugs the cartridge in
    // and powers the machine on. The file is saveRamFile, else one per cartridge in saveFolder
    // (both empty: none). Returns the lines about the cartridge: its board, its save, its timing.
    std::vector<std::string> PowerOn(std::unique_ptr<CCartridge> cartridge, const CJoypad& joypad1,
                                     const CJoypad& joypad2, const std::string& saveRamFile,
                                     const std::string& saveFolder);

    MachineKind Kind() const override { return MachineKind::Accurate; }
    bool RunPass(bool observed) override;
    bool Reset() override;
    bool ResetPowersOn() const override { return false; }
    int64_t Frames() const override { return m_machine.Frames(); }
    uint8_t Opcode() const override { return m_machine.Opcode(); }
    uint16_t PC() const override { return m_machine.PC(); }
    void StartAt(uint16_t pc, uint8_t p, uint16_t sp) override { m_machine.StartAt(pc, p, sp); }
    uint8_t Peek(uint16_t address) const override { return m_machine.Peek(address); }
    uint8_t PeekNameTable(uint16_t address) const override { return m_machine.PeekNameTable(address); }
    std::span<const uint8_t> Picture() const override;
    void ShowPicture(std::span<const uint8_t> picture) override;
    // The machine keeps its picture anyway.
    void KeepPictures(bool /*keep*/) override {}
    bool StateHoldsPicture() const override { return true; }
    // Run-ahead's frames neither touch the battery file nor leave their writes' mark behind.
    void SetAhead(bool ahead) override;
    void SaveState(CStateWriter& writer, bool withSound) const override;
    bool LoadState(CStateReader& reader, bool withSound, std::string& error) override;
    bool FlushSaveRam() override;

private:
    // A completed frame: its sound, its picture, and the battery file's delayed write.
    void EndFrame();
    // Binds the cartridge's battery RAM to its file; what happened goes to notices.
    void OpenBattery(CCartridge& cartridge, const std::string& saveRamFile, const std::string& saveFolder,
                     std::vector<std::string>& notices);
    // A write of the battery file that failed goes to standard error and to the host.
    bool ReportWrite(bool written, const std::string& error);

    IConsoleHost& m_host;
    CScreen& m_screen;
    CSoundUnit* m_pSound;
    CAccurateMachine m_machine;
    CBatteryFile m_battery;
    bool m_bAhead = false;
    // The mark of a write to the battery RAM as the real frames left it, while run-ahead's run.
    bool m_bWrittenBeforeAhead = false;
    // A picture shown again, copied for the alignment of its 16-bit pixels.
    std::vector<uint16_t> m_shownPicture;
};
