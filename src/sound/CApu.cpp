#include "sound/CApu.h"

#include <algorithm>
#include <climits>

#include "sound/ICartridgeSound.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

CApu::CApu()
{
    Reset();
}

void CApu::AttachChannels()
{
    m_pulse1.Attach(&m_mixer.Pulses());
    m_pulse2.Attach(&m_mixer.Pulses());
    m_triangle.Attach(&m_mixer.Tnd(), CMixer::TRIANGLE_HALF_STEP_WEIGHT);
    m_noise.Attach(&m_mixer.Tnd(), CMixer::NOISE_WEIGHT);
    m_dmc.Attach(&m_mixer.Tnd(), CMixer::DMC_WEIGHT);
    m_dmc.SetCartridge(m_pCartridge);
    m_dmc.SetDmaMode(m_bCpu);
}

void CApu::ConnectCpu()
{
    m_bCpu = true;
    m_dmc.SetDmaMode(true);
    m_frameIrq.Restart(m_nCycles, !m_sequencer.IsFiveStep());
}

void CApu::PressReset()
{
    WriteStatus(0);
    m_triangle.ResetPhase();
    m_dmc.KeepLowLevelBit();
    m_frameIrq.Clear();
    m_nFrameWriteDelay = 0;
    m_sequencer.Write(m_sequencer.IsFiveStep() ? 0x80 : 0x00);
    m_frameIrq.Restart(m_nCycles, !m_sequencer.IsFiveStep());
    RefreshChannels();
}

void CApu::Reset()
{
    m_pulse1 = CPulse(true);
    m_pulse2 = CPulse(false);
    m_triangle = CTriangle();
    m_noise = CNoise();
    m_dmc = CDmc();
    m_sequencer = CFrameSequencer();
    m_mixer.Reset();
    m_nTime = 0;
    m_nCycles = 0;
    m_bLengthClocked = false;
    m_nFrameWriteDelay = 0;
    m_frameIrq = CFrameIrq();
    if (m_bCpu) {
        // As if $4017 were written with $00 just before power-on.
        m_frameIrq.Restart(0, true);
    }
    AttachChannels();
    // The triangle starts at the top of its ramp.
    RefreshChannels();
    m_mixer.SettleFilter(MixerLevel());
}

void CApu::SetCartridgeSound(ICartridgeSound* sound)
{
    m_pCartridgeSound = sound;
    if (sound) {
        sound->Attach(&m_mixer.Cartridge());
    }
    m_mixer.MixCartridge(sound != nullptr);
}

void CApu::SetCartridge(ICartridgePort* cartridge)
{
    m_pCartridge = cartridge;
    m_dmc.SetCartridge(cartridge);
}

void CApu::WriteRegister(uint16_t address, uint8_t value)
{
    if (address >= 0x4000 && address <= 0x4013) {
        WriteChannel(address, value);
    } else if (address == 0x4015) {
        WriteStatus(value);
    } else if (address == 0x4017) {
        WriteFrameCounter(value);
    } else {
        return;
    }
    RefreshChannels();
}

void CApu::WriteChannel(uint16_t address, uint8_t value)
{
    const uint16_t reg = address & 0x03;
    switch ((address - 0x4000) >> 2) {
    case 0:
        m_pulse1.Write(reg, value);
        break;
    case 1:
        m_pulse2.Write(reg, value);
        break;
    case 2:
        m_triangle.Write(reg, value);
        break;
    case 3:
        m_noise.Write(reg, value);
        break;
    default:
        m_dmc.Write(reg, value);
        break;
    }
}

void CApu::WriteFrameCounter(uint8_t value)
{
    if (!m_bCpu) {
        ClockFrame(m_sequencer.Write(value));
        return;
    }
    m_frameIrq.SetInhibit((value & 0x40) != 0);
    // The sequence restarts 3 cycles after a write made during an APU cycle (the even CPU
    // cycles as the unit counts them; DMA gets take the odd ones), 4 after one made between two.
    // The unit has already run the write's own cycle.
    const bool duringApuCycle = ((m_nCycles - 1) & 1) == 0;
    m_nFrameWriteDelay = duringApuCycle ? 2 : 3;
    m_nFrameWrite = value;
}

void CApu::RestartSequence(uint8_t value)
{
    ClockFrame(m_sequencer.Write(value));
    m_frameIrq.Restart(m_nCycles, !m_sequencer.IsFiveStep());
}

uint8_t CApu::ReadStatus()
{
    uint8_t status = static_cast<uint8_t>(
        (m_pulse1.IsLengthActive() ? 0x01 : 0) | (m_pulse2.IsLengthActive() ? 0x02 : 0) |
        (m_triangle.IsLengthActive() ? 0x04 : 0) | (m_noise.IsLengthActive() ? 0x08 : 0) |
        (m_dmc.IsPlaying() ? 0x10 : 0) | (m_dmc.IrqFlag() ? 0x80 : 0));
    if (m_frameIrq.Read(m_nCycles)) {
        status |= 0x40;
    }
    return status;
}

int64_t CApu::NextDmaRequestCycle() const
{
    const int32_t toRequest = m_dmc.CyclesToRequest();
    return toRequest == CDmc::NO_REQUEST ? CFrameIrq::NEVER : m_nCycles + toRequest;
}

int64_t CApu::NextBufferEmptyCycle() const
{
    const int32_t toEmpty = m_dmc.CyclesToEmptyBuffer();
    return toEmpty == CDmc::NO_REQUEST ? CFrameIrq::NEVER : m_nCycles + toEmpty;
}

int64_t CApu::NextEventCycle() const
{
    const int64_t request = NextDmaRequestCycle();
    // A restart under way moves the frame interrupt: the owner looks again once it is done.
    const int64_t restart = m_nFrameWriteDelay > 0 ? m_nCycles + m_nFrameWriteDelay : CFrameIrq::NEVER;
    return std::min({m_frameIrq.NextChange(), request, restart});
}

void CApu::WriteStatus(uint8_t value)
{
    m_dmc.ClearIrq();
    m_pulse1.SetEnabled((value & 0x01) != 0);
    m_pulse2.SetEnabled((value & 0x02) != 0);
    m_triangle.SetEnabled((value & 0x04) != 0);
    m_noise.SetEnabled((value & 0x08) != 0);
    m_dmc.SetEnabled((value & 0x10) != 0);
}

void CApu::Run(int32_t cycles)
{
    while (cycles > 0) {
        if (m_bLengthClocked) {
            EndLengthClocks();
        }
        const int32_t writeDelay = m_nFrameWriteDelay > 0 ? m_nFrameWriteDelay : INT32_MAX;
        const int32_t span =
            std::min({cycles, m_sequencer.CyclesToNextStep(), CStepBuffer::MAX_SPAN, writeDelay});
        AdvanceChannels(span);
        m_nTime += span;
        m_nCycles += span;
        cycles -= span;
        ClockFrame(m_sequencer.Advance(span));
        if (span == writeDelay) {
            m_nFrameWriteDelay = 0;
            RestartSequence(m_nFrameWrite);
        } else if (m_nFrameWriteDelay > 0) {
            m_nFrameWriteDelay -= span;
        }
        const int32_t completeBoxes = m_nTime >> BOX_SHIFT;
        m_mixer.MixBoxes(completeBoxes);
        m_nTime &= BOX_CYCLES - 1;
    }
    m_frameIrq.RunTo(m_nCycles);
}

void CApu::EndLengthClocks()
{
    m_pulse1.EndLengthClock();
    m_pulse2.EndLengthClock();
    m_triangle.EndLengthClock();
    m_noise.EndLengthClock();
    m_bLengthClocked = false;
}

void CApu::AdvanceChannels(int32_t cycles)
{
    m_pulse1.Advance(m_nTime, cycles);
    m_pulse2.Advance(m_nTime, cycles);
    m_triangle.Advance(m_nTime, cycles);
    m_noise.Advance(m_nTime, cycles);
    m_dmc.Advance(m_nTime, cycles);
    if (m_pCartridgeSound) {
        m_pCartridgeSound->Advance(m_nTime, cycles);
    }
}

void CApu::ClockFrame(uint8_t clocks)
{
    if ((clocks & CFrameSequencer::QUARTER_FRAME) != 0) {
        m_pulse1.ClockQuarterFrame();
        m_pulse2.ClockQuarterFrame();
        m_triangle.ClockQuarterFrame();
        m_noise.ClockQuarterFrame();
    }
    if ((clocks & CFrameSequencer::HALF_FRAME) != 0) {
        m_pulse1.ClockHalfFrame();
        m_pulse2.ClockHalfFrame();
        m_triangle.ClockHalfFrame();
        m_noise.ClockHalfFrame();
        // Without a CPU a write never shares the clock's cycle: the reload rule ends at once.
        m_bLengthClocked = true;
        if (!m_bCpu) {
            EndLengthClocks();
        }
    }
    if (clocks != 0) {
        RefreshChannels();
    }
}

void CApu::RefreshChannels()
{
    m_pulse1.Refresh(m_nTime);
    m_pulse2.Refresh(m_nTime);
    m_triangle.Refresh(m_nTime);
    m_noise.Refresh(m_nTime);
    m_dmc.Refresh(m_nTime);
}

float CApu::MixerLevel() const
{
    const float pulseSum = static_cast<float>(m_pulse1.Output() + m_pulse2.Output());
    const double tndInput = m_triangle.Output() / (2.0 * CMixer::TRIANGLE_DIVISOR) +
                            m_noise.Output() / CMixer::NOISE_DIVISOR +
                            m_dmc.Output() / CMixer::DMC_DIVISOR;
    return CMixer::Level(pulseSum, static_cast<float>(tndInput));
}

int64_t CApu::PulsesLevel() const
{
    return m_pulse1.Output() + m_pulse2.Output();
}

int64_t CApu::TndLevel() const
{
    return m_triangle.Output() * CMixer::TRIANGLE_HALF_STEP_WEIGHT + m_noise.Output() * CMixer::NOISE_WEIGHT +
           m_dmc.Output() * CMixer::DMC_WEIGHT;
}

void CApu::SaveState(CStateWriter& writer) const
{
    writer.Write8(static_cast<uint8_t>(m_nTime));
    m_pulse1.SaveState(writer);
    m_pulse2.SaveState(writer);
    m_triangle.SaveState(writer);
    m_noise.SaveState(writer);
    m_dmc.SaveState(writer);
    m_sequencer.SaveState(writer);
    m_mixer.SaveState(writer);
}

void CApu::LoadState(CStateReader& reader)
{
    m_nTime = reader.Read8();
    if (m_nTime >= BOX_CYCLES) {
        reader.Reject("a time beyond the mixer's box");
    }
    m_pulse1.LoadState(reader);
    m_pulse2.LoadState(reader);
    m_triangle.LoadState(reader);
    m_noise.LoadState(reader);
    m_dmc.LoadState(reader);
    m_sequencer.LoadState(reader);
    m_mixer.LoadState(reader);
    // Each group's level is built from the changes the channels send: levels that part from
    // the channels' would play at a wrong level for good.
    if (!reader.Failed() &&
        (m_mixer.Pulses().CurrentLevel() != PulsesLevel() || m_mixer.Tnd().CurrentLevel() != TndLevel())) {
        reader.Reject("mixer levels that are not the channels' own");
    }
}

void CApu::SaveCpuState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nCycles));
    writer.Write8(static_cast<uint8_t>(m_nFrameWriteDelay));
    writer.Write8(m_nFrameWrite);
    m_frameIrq.SaveState(writer);
    m_dmc.SaveCpuState(writer);
}

void CApu::LoadCpuState(CStateReader& reader)
{
    m_nCycles = static_cast<int64_t>(reader.Read64());
    m_nFrameWriteDelay = reader.Read8();
    m_nFrameWrite = reader.Read8();
    m_frameIrq.LoadState(reader, m_nCycles);
    m_dmc.LoadCpuState(reader);
    if (m_nCycles < 0) {
        reader.Reject("a negative cycle count");
    }
    if (m_nFrameWriteDelay > 3) {
        reader.Reject("a frame counter write delayed beyond 4 cycles");
    }
}

void CApu::SaveFrameClearState(CStateWriter& writer) const
{
    m_frameIrq.SaveClearState(writer);
}

void CApu::LoadFrameClearState(CStateReader& reader)
{
    m_frameIrq.LoadClearState(reader, m_nCycles);
}

void CApu::TakeState(const CApu& staged)
{
    m_pulse1 = staged.m_pulse1;
    m_pulse2 = staged.m_pulse2;
    m_triangle = staged.m_triangle;
    m_noise = staged.m_noise;
    m_dmc = staged.m_dmc;
    m_sequencer = staged.m_sequencer;
    m_mixer = staged.m_mixer;
    m_frameIrq = staged.m_frameIrq;
    m_nTime = staged.m_nTime;
    m_nCycles = staged.m_nCycles;
    m_bLengthClocked = staged.m_bLengthClocked;
    m_nFrameWriteDelay = staged.m_nFrameWriteDelay;
    m_nFrameWrite = staged.m_nFrameWrite;
    AttachChannels();
    m_mixer.MixCartridge(m_pCartridgeSound != nullptr);
}
