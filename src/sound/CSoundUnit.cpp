#include "sound/CSoundUnit.h"

#include "sound/IAudioSink.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

CSoundUnit::CSoundUnit(IAudioSink& sink, int32_t cyclesPerScanline, int32_t scanlinesPerFrame,
                       int32_t frameEndScanline)
    : m_sink(sink),
      m_nCyclesPerScanline(cyclesPerScanline),
      m_nScanlinesPerFrame(scanlinesPerFrame),
      m_nFrameEndScanline(frameEndScanline),
      m_nMachineCyclesPerFrame(int64_t{cyclesPerScanline} * scanlinesPerFrame)
{
}

bool CSoundUnit::Open(std::string& error)
{
    const auto mode = m_sink.Fill() ? CResampler::Mode::Adjustable : CResampler::Mode::Fixed;
    if (!m_resampler.Open(INTERMEDIATE_RATE_HZ, mode)) {
        error = m_resampler.LastError();
        return false;
    }
    return true;
}

void CSoundUnit::SetClock(const int32_t* cycles, const int32_t* scanline)
{
    m_pCycles = cycles;
    m_pScanline = scanline;
}

void CSoundUnit::PowerOn(ICartridgePort* cartridge)
{
    m_apu.SetCartridge(cartridge);
    m_apu.Reset();
    // A power-on in the middle of a frame (a reset, another cartridge) starts the frame's
    // sound afresh: the machine's counters start a frame again too.
    m_apu.ClearSamples();
    m_nConsoleCycles = 0;
}

void CSoundUnit::WriteRegister(uint16_t address, uint8_t value)
{
    CatchUp(MachineCycleInFrame());
    m_apu.WriteRegister(address, value);
}

int64_t CSoundUnit::MachineCycleInFrame() const
{
    // Scanlines are counted from the end of the last frame, so a frame's position runs from 0
    // to the machine's cycles per frame.
    const int32_t scanline =
        (*m_pScanline - m_nFrameEndScanline + m_nScanlinesPerFrame) % m_nScanlinesPerFrame;
    return int64_t{scanline} * m_nCyclesPerScanline + *m_pCycles;
}

void CSoundUnit::EndFrame()
{
    CatchUp(m_nMachineCyclesPerFrame);
    PlayFrame(m_apu);
    m_apu.ClearSamples();
    m_nConsoleCycles = 0;
    m_bSecondFrame = !m_bSecondFrame;
}

void CSoundUnit::PlayFrame(const CApu& apu)
{
    size_t produced = 0;
    m_resampler.Process(apu.Samples(), apu.SampleCount(), m_output.data(), m_output.size(), produced);
    m_sink.PlaySamples(m_output.data(), produced);
    FollowSink();
}

void CSoundUnit::Flush()
{
    size_t produced = 0;
    m_resampler.Flush(m_output.data(), m_output.size(), produced);
    m_sink.PlaySamples(m_output.data(), produced);
}

void CSoundUnit::FollowSink()
{
    const std::optional<AudioFill> fill = m_sink.Fill();
    if (!fill) {
        return;
    }
    if (fill->bPlaying) {
        m_resampler.SetRatioAdjust(m_rateControl.Update(fill->nQueued, fill->nTarget));
    } else {
        m_rateControl.Restart();
    }
}

int64_t CSoundUnit::ConsoleCycleAt(int64_t machineCycle, bool secondFrame) const
{
    return machineCycle * ConsoleCyclesOf(secondFrame) / m_nMachineCyclesPerFrame;
}

void CSoundUnit::CatchUp(int64_t machineCycle)
{
    const int64_t target = ConsoleCycleAt(machineCycle, m_bSecondFrame);
    if (target > m_nConsoleCycles) {
        m_apu.Run(static_cast<int32_t>(target - m_nConsoleCycles));
        m_nConsoleCycles = static_cast<int32_t>(target);
    }
}

int32_t CSoundUnit::ConsoleCyclesOf(bool secondFrame)
{
    const int32_t first = CONSOLE_CYCLES_PER_TWO_FRAMES / 2;
    return secondFrame ? CONSOLE_CYCLES_PER_TWO_FRAMES - first : first;
}

void CSoundUnit::SaveState(CStateWriter& writer) const
{
    writer.BeginSection(STATE_TAG);
    writer.Write32(static_cast<uint32_t>(m_nConsoleCycles));
    writer.WriteFlag(m_bSecondFrame);
    m_apu.SaveState(writer);
    writer.EndSection();
}

bool CSoundUnit::ReadState(CStateReader& reader, CStaged& staged) const
{
    reader.EnterSection(STATE_TAG);
    staged.nConsoleCycles = static_cast<int32_t>(reader.Read32());
    staged.bSecondFrame = reader.ReadFlag();
    staged.apu.LoadState(reader);
    // A register write in the frame's last scanline may place the unit a little past the
    // frame's end (the machine counts an instruction's cycles before it runs it), but never a
    // scanline past it.
    const int64_t latest = ConsoleCycleAt(m_nMachineCyclesPerFrame + m_nCyclesPerScanline, staged.bSecondFrame);
    if (staged.nConsoleCycles < 0 || staged.nConsoleCycles > latest) {
        reader.Reject("a place in the frame beyond its end");
    }
    return reader.LeaveSection();
}

void CSoundUnit::RestoreState(const CStaged& staged)
{
    m_apu.TakeState(staged.apu);
    m_nConsoleCycles = staged.nConsoleCycles;
    m_bSecondFrame = staged.bSecondFrame;
}

void CSoundUnit::PowerOnInFrame()
{
    m_apu.Reset();
    m_nConsoleCycles = static_cast<int32_t>(ConsoleCycleAt(MachineCycleInFrame(), m_bSecondFrame));
}
