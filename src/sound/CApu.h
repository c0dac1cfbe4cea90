#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/CDmc.h"
#include "sound/CFrameIrq.h"
#include "sound/CFrameSequencer.h"
#include "sound/CMixer.h"
#include "sound/CNoise.h"
#include "sound/CPulse.h"
#include "sound/CTriangle.h"

class ICartridgePort;
class ICartridgeSound;
class CStateReader;
class CStateWriter;

// The console's audio unit: two pulse channels, the triangle, noise and the sample channel,
// the frame sequencer, the mixer and the output filters. It runs in CPU cycles and leaves
// its output as samples at INTERMEDIATE_RATE_HZ for the owner to take every frame.
//
// Each Run call has a small fixed cost (a mixing pass), so call it for the cycles since the
// last call before each register write and once a frame, not once per instruction.
//
// As a new object the CPU cannot see the unit: it never interrupts, takes no cycles and is never
// read. ConnectCpu wires it to a CPU that does (the console's own): $4015 reads, the frame and
// sample interrupts, the sample bytes fetched by the CPU bus's DMA, a $4017 write taking effect
// 3 or 4 cycles later, and a length reload ignored in the cycle of a clock. Its owner then runs
// it up to the cycle of each register access and of each event (NextEventCycle).
class CApu {
public:
    CApu();
    // The channels point into the mixer.
    CApu(const CApu&) = delete;
    CApu& operator=(const CApu&) = delete;

    // Powers the unit on. The cartridge stays connected.
    void Reset();
    // Where the sample channel reads its bytes ($8000-$FFFF); null reads zeros.
    void SetCartridge(ICartridgePort* cartridge);
    // A cartridge's sound chip, run and mixed with the console's channels; null for none. Kept
    // through Reset and states.
    void SetCartridgeSound(ICartridgeSound* sound);

    // $4000-$4013, $4015 and $4017, at the current time; other addresses are ignored.
    void WriteRegister(uint16_t address, uint8_t value);
    void Run(int32_t cycles);
    // Cycles run since power-on.
    int64_t Cycles() const { return m_nCycles; }

    // Wires the unit to the CPU, as described above; kept through Reset and states.
    void ConnectCpu();
    // The console's Reset button: the channels are silenced ($4015 = 0), the triangle's ramp
    // goes back to its first step, the sample level keeps its bit 0, the frame interrupt falls
    // and the sequence starts over in its mode.
    void PressReset();
    // $4015 at the current time: the length counters' and the sample channel's activity in bits
    // 0-4, the frame interrupt in bit 6 (which the read clears) and the sample interrupt in bit
    // 7. Bit 5 is the bus's.
    uint8_t ReadStatus();
    // The interrupt output as the CPU has it in cycle now.
    bool IrqLine(int64_t now) const { return m_frameIrq.LineAt(now) || m_dmc.IrqFlag(); }
    // The cycle (as Cycles() counts) of the next change the CPU may see without touching the
    // unit: the frame interrupt rising or a $4015 read clearing it, the sample channel asking
    // for a byte, or a $4017 write taking effect, which moves them.
    int64_t NextEventCycle() const;
    // The cycle at which the sample channel will next ask for a byte; never as NextEventCycle
    // counts it when no byte will be asked for without a register write.
    int64_t NextDmaRequestCycle() const;
    // The cycle at which the sample buffer next empties; never as above when it is empty.
    int64_t NextBufferEmptyCycle() const;
    bool DmaRequested() const { return m_dmc.DmaRequested(); }
    // The sample channel has bytes left to play ($4015 bit 4).
    bool SamplePlaying() const { return m_dmc.IsPlaying(); }
    uint16_t DmaAddress() const { return m_dmc.DmaAddress(); }
    void CompleteDma(uint8_t value) { m_dmc.CompleteDma(value); }

    // Samples at INTERMEDIATE_RATE_HZ since the last ClearSamples, about -1 to 1. When the
    // owner has not taken them for more than CMixer::SAMPLE_CAPACITY samples, newer ones are
    // dropped.
    const float* Samples() const { return m_mixer.Samples(); }
    size_t SampleCount() const { return m_mixer.SampleCount(); }
    void ClearSamples() { m_mixer.ClearSamples(); }

    // The channels as they are now, the mixer's unfiltered output for their levels, and its
    // unfiltered average over the last complete box of BOX_CYCLES cycles.
    const CPulse& Pulse1() const { return m_pulse1; }
    const CPulse& Pulse2() const { return m_pulse2; }
    const CTriangle& Triangle() const { return m_triangle; }
    const CNoise& Noise() const { return m_noise; }
    const CDmc& Dmc() const { return m_dmc; }
    float MixerLevel() const;
    float LastBoxLevel() const { return m_mixer.LastBoxLevel(); }

    // Every channel's registers and counters, the frame sequencer and the mixer, between runs.
    // The cartridge is the unit's wiring, and the samples not yet taken are output: neither is
    // state.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);
    // With the CPU wired: the cycle count, a $4017 write under way and the interrupt flags,
    // after SaveState's part.
    void SaveCpuState(CStateWriter& writer) const;
    void LoadCpuState(CStateReader& reader);
    // A $4015 read's clear of the frame interrupt still to come, after LoadCpuState.
    void SaveFrameClearState(CStateWriter& writer) const;
    void LoadFrameClearState(CStateReader& reader);
    // Takes the state of a unit that a save state was read into (a copy would point its
    // channels into the other unit's mixer); keeps its own cartridge. The samples not yet
    // taken are dropped: a unit read from a state has made none.
    void TakeState(const CApu& staged);
    // The cartridge sound's part of the mix, apart from the classic layout: only with one.
    void SaveCartridgeState(CStateWriter& writer) const { m_mixer.SaveCartridgeState(writer); }
    void LoadCartridgeState(CStateReader& reader) { m_mixer.LoadCartridgeState(reader); }

private:
    void AttachChannels();
    void WriteChannel(uint16_t address, uint8_t value);
    void WriteStatus(uint8_t value);
    void WriteFrameCounter(uint8_t value);
    void RestartSequence(uint8_t value);
    void EndLengthClocks();
    void AdvanceChannels(int32_t cycles);
    void ClockFrame(uint8_t clocks);
    void RefreshChannels();
    // The levels that the channels last sent make up each mixer group's level, in its units.
    int64_t PulsesLevel() const;
    int64_t TndLevel() const;

    CPulse m_pulse1{true};
    CPulse m_pulse2{false};
    CTriangle m_triangle;
    CNoise m_noise;
    CDmc m_dmc;
    CFrameSequencer m_sequencer;
    CMixer m_mixer;
    CFrameIrq m_frameIrq;
    ICartridgePort* m_pCartridge = nullptr;
    ICartridgeSound* m_pCartridgeSound = nullptr;
    // Cycles since the start of the mixer's box 0: always within that box between calls.
    int32_t m_nTime = 0;
    int64_t m_nCycles = 0;
    bool m_bCpu = false;
    // A half-frame clock in the last cycle run: a length reload now is ignored.
    bool m_bLengthClocked = false;
    // A $4017 write waits this many cycles (0: none waiting) before the sequence restarts.
    int32_t m_nFrameWriteDelay = 0;
    uint8_t m_nFrameWrite = 0;
};
