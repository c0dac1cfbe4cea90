#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "accurate/CAccurateBus.h"
#include "accurate/CControllerPort.h"
#include "cart/CBoard.h"
#include "cart/CCartridge.h"
#include "core/CByteBuffer.h"
#include "cyclecpu/CCycleCpu.h"
#include "dotppu/CDotPpu.h"
#include "sound/CApu.h"
#include "state/StateFormat.h"

class CJoypad;
class CStateReader;
class CStateWriter;

// The console as its hardware documentation describes it: a cycle-exact CPU, the picture
// unit clocked three dots per CPU cycle, the audio unit as the CPU sees it, the controller
// ports, and the cartridge plugged into it (its board and RAMs). It runs a frame at a time, from one
// completed picture to the next. The audio unit always runs, sound wanted or not: the CPU
// reads it and is interrupted by it.
class CAccurateMachine {
public:
    // Marks a save state as this machine's.
    static constexpr uint32_t STATE_TAG = StateTag("ACCU");
    static constexpr uint32_t APU_TAG = StateTag("AAPU");
    // What a $4015 access sets going a cycle or two ahead: a sample DMA to be cut short and
    // the frame interrupt's clear. States without it have neither.
    static constexpr uint32_t LATE_TAG = StateTag("ALAT");
    // The mix's cartridge group, only with a board that has a sound chip.
    static constexpr uint32_t CARTRIDGE_SOUND_TAG = StateTag("ACSN");
    static constexpr int PICTURE_WIDTH = 256;
    static constexpr int PICTURE_HEIGHT = 240;

    CAccurateMachine() = default;
    CAccurateMachine(const CAccurateMachine&) = delete;
    CAccurateMachine& operator=(const CAccurateMachine&) = delete;

    // Power-on with a cartridge, which the machine keeps. The joypads give each port's buttons.
    void PowerOn(std::unique_ptr<CCartridge> cartridge, const CJoypad& joypad1, const CJoypad& joypad2);
    CCartridge& Cartridge() { return *m_pCartridge; }
    const CCartridge& Cartridge() const { return *m_pCartridge; }
    // The console's Reset button: the CPU and the picture unit restart; RAM keeps its contents.
    void Reset();
    // Runs until the picture unit completes its next picture; false when the CPU jams first.
    bool RunFrame();
    // Pictures completed since the power-on; a loaded state brings its own count.
    int64_t Frames() const { return m_nFrames; }
    // Instructions executed since the power-on, for run statistics.
    uint64_t Instructions() const { return m_nInstructions; }
    // An automated entry point for test cartridges: the CPU goes on at pc with P and SP given.
    void StartAt(uint16_t pc, uint8_t p, uint16_t sp)
    {
        m_cpu.SetRegisters(m_cpu.A(), m_cpu.X(), m_cpu.Y(), p, sp, pc);
    }

    // 256 x 240 pixels: colour number in bits 0-5, colour emphasis in bits 6-8.
    const uint16_t* Picture() const { return m_ppu.Picture(); }
    // The audio unit, run up to the end of the last frame; its samples are that frame's sound.
    const CApu& Apu() const { return m_apu; }
    // The jammed CPU's opcode and its address.
    uint8_t Opcode() const { return m_cpu.Opcode(); }
    uint16_t PC() const { return m_cpu.PC(); }
    int64_t Cycles() const { return m_bus.Cycles(); }
    // RAM and cartridge memory as the CPU would read them, without touching anything.
    uint8_t Peek(uint16_t address) const { return m_bus.Peek(address); }
    // A byte of the name tables $2000-$2FFF as the picture unit sees them.
    uint8_t PeekNameTable(uint16_t address) const;

    // The machine's sections of a save state: its own (STATE_TAG: the frame count, the clock
    // and the ports), the CPU's and the picture unit's, the audio unit's (APU_TAG: its
    // channels in the classic machine's layout, then what the CPU sees of it and a sample DMA
    // under way; LATE_TAG: a $4015 access's effects still to come), CPU RAM ("CRAM") and
    // name-table RAM ("VRAM") in the classic machine's layouts, then the cartridge's (its
    // board, and its RAMs).
    void SaveState(CStateWriter& writer) const;
    // All of a state, read and checked before any of it reaches the machine.
    struct CStaged;
    bool ReadState(CStateReader& reader, CStaged& staged) const;
    // Takes the staged state; the staged board moves into the cartridge.
    void ApplyState(CStaged& staged);

    CDotPpu& Ppu() { return m_ppu; }
    CAccurateBus& Bus() { return m_bus; }

private:
    void ConnectParts(const CJoypad& joypad1, const CJoypad& joypad2);
    void ConnectBoard(CBoard& board);
    void SaveApu(CStateWriter& writer) const;
    void ReadApu(CStateReader& reader, CStaged& staged) const;
    // The bus, the picture unit and the audio unit keep one time between them.
    static void CheckClocks(CStateReader& reader, const CStaged& staged);

    CByteBuffer m_nameTableRam;
    std::unique_ptr<CCartridge> m_pCartridge;
    CControllerPort m_port1;
    CControllerPort m_port2;
    CDotPpu m_ppu;
    CApu m_apu;
    CAccurateBus m_bus;
    CCycleCpu<CAccurateBus> m_cpu{m_bus};
    int64_t m_nFrames = 0;
    uint64_t m_nInstructions = 0;
};

struct CAccurateMachine::CStaged {
    CControllerPort port1;
    CControllerPort port2;
    CDotPpu ppu;
    CApu apu;
    CAccurateBus bus;
    std::optional<CCycleCpu<CAccurateBus>> cpu;
    int64_t nFrames = 0;
    std::vector<uint8_t> cpuRam;
    std::vector<uint8_t> nameTableRam;
    CCartridge::CStaged cartridge;
};
