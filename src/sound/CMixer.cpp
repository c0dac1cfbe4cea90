#include "sound/CMixer.h"

#include <algorithm>
#include <array>

#include "sound/SoundTiming.h"
#include "state/CStateReader.h"
#include "state/CStateWriter.h"

CMixer::CMixer() : m_filter(INTERMEDIATE_RATE_HZ), m_afSamples(SAMPLE_CAPACITY) {}

void CMixer::Reset()
{
    m_pulses.Reset();
    m_tnd.Reset();
    m_cartridge.Reset();
    m_filter = COutputFilter(INTERMEDIATE_RATE_HZ);
    m_nSampleCount = 0;
    m_fLastBoxLevel = 0;
}

void CMixer::MixBoxes(int32_t count)
{
    std::array<float, CStepBuffer::CAPACITY> pulseSums;
    std::array<float, CStepBuffer::CAPACITY> tndInputs;
    m_pulses.TakeBoxes(count, 1.0f, pulseSums.data());
    m_tnd.TakeBoxes(count, static_cast<float>(1.0 / TND_SCALE), tndInputs.data());
    const bool cartridge = m_bCartridge;
    std::array<float, CStepBuffer::CAPACITY> cartridgeLevels;
    if (cartridge) {
        m_cartridge.TakeBoxes(count, static_cast<float>(1.0 / CARTRIDGE_SCALE), cartridgeLevels.data());
    }
    // Samples past the capacity still go through the filter, which must not skip time.
    const int32_t room = static_cast<int32_t>(SAMPLE_CAPACITY - m_nSampleCount);
    float* out = m_afSamples.data() + m_nSampleCount;
    COutputFilter filter = m_filter;
    float level = m_fLastBoxLevel;
    for (int32_t box = 0; box < count; ++box) {
        level = Level(pulseSums[box], tndInputs[box]);
        if (cartridge) {
            level += cartridgeLevels[box];
        }
        const float sample = filter.Process(level);
        if (box < room) {
            out[box] = sample;
        }
    }
    m_filter = filter;
    m_fLastBoxLevel = level;
    m_nSampleCount += static_cast<size_t>(std::min(count, room));
}

void CMixer::SaveState(CStateWriter& writer) const
{
    m_pulses.SaveState(writer);
    m_tnd.SaveState(writer);
    m_filter.SaveState(writer);
    writer.WriteFloat(m_fLastBoxLevel);
}

void CMixer::SaveCartridgeState(CStateWriter& writer) const
{
    m_cartridge.SaveState(writer);
}

void CMixer::LoadCartridgeState(CStateReader& reader)
{
    m_cartridge.LoadState(reader, CARTRIDGE_HIGHEST_LEVEL);
}

void CMixer::LoadState(CStateReader& reader)
{
    m_pulses.LoadState(reader, PULSES_HIGHEST_LEVEL);
    m_tnd.LoadState(reader, TND_HIGHEST_LEVEL);
    m_filter.LoadState(reader);
    m_fLastBoxLevel = reader.ReadFloat();
    if (!COutputFilter::IsLevel(m_fLastBoxLevel)) {
        reader.Reject("a mixer level out of range");
    }
}
