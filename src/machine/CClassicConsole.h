#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "machine/CNesApp.h"
#include "machine/IConsole.h"

// The classic machine as a console: an adapter over the members of CNesApp that are that
// machine (its CPU, PPU, bus, mapper and memories) and over CNesApp's scanline loop, with the
// machine's state.
class CNesApp::CClassicConsole final : public IConsole {
public:
    explicit CClassicConsole(CNesApp& app) : m_app(app) {}

    MachineKind Kind() const override { return MachineKind::Classic; }
    bool RunPass(bool observed) override;
    bool Reset() override { return m_app.PowerOnClassicAgain(); }
    bool ResetPowersOn() const override { return true; }
    int64_t Frames() const override { return m_app.m_nFrames; }
    uint8_t Opcode() const override { return m_app.m_cpu.Opcode(); }
    uint16_t PC() const override { return m_app.m_cpu.PC(); }
    void StartAt(uint16_t pc, uint8_t p, uint16_t sp) override;
    uint8_t Peek(uint16_t address) const override;
    uint8_t PeekNameTable(uint16_t address) const override { return m_app.m_ppu.ReadNameTable(address); }
    std::span<const uint8_t> Picture() const override { return m_app.m_frameCapture; }
    void ShowPicture(std::span<const uint8_t> picture) override;
    void KeepPictures(bool keep) override;
    // The state holds the background only; the picture is the sprites drawn over it.
    bool StateHoldsPicture() const override { return false; }
    void SetAhead(bool ahead) override;
    void SaveState(CStateWriter& writer, bool withSound) const override;
    bool LoadState(CStateReader& reader, bool withSound, std::string& error) override;
    // The classic machine has no battery file.
    bool FlushSaveRam() override { return true; }

private:
    struct CStaging;
    // Reads every section of a state into staging copies of the parts; false when any of it
    // cannot be trusted (the reason is the reader's).
    bool ReadState(CStateReader& reader, CStaging& staged) const;
    void ApplyState(const CStaging& staged);
    // The loop's section: its cycle and scanline counters and the frame count.
    void SaveLoopState(CStateWriter& writer) const;
    static void ReadLoopState(CStateReader& reader, CStaging& staged);

    CNesApp& m_app;
};
