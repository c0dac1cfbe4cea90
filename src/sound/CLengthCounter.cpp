#include "sound/CLengthCounter.h"

#include <algorithm>
#include <array>

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {

// Half frames per length index.
constexpr std::array<uint8_t, 32> LENGTHS = {
    10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
    12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30,
};

constexpr uint8_t LONGEST = *std::max_element(LENGTHS.begin(), LENGTHS.end());

} // namespace

void CLengthCounter::SetEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (!enabled) {
        m_nCount = 0;
    }
}

void CLengthCounter::Load(uint8_t value)
{
    if (m_bEnabled && !m_bClockedRunning) {
        m_nCount = LENGTHS[value >> 3];
    }
}

void CLengthCounter::ClockHalfFrame()
{
    m_bClockedRunning = m_nCount > 0;
    if (m_nCount > 0 && !m_bHalt) {
        --m_nCount;
    }
}

void CLengthCounter::SaveState(CStateWriter& writer) const
{
    writer.Write8(m_nCount);
    writer.WriteFlag(m_bEnabled);
    writer.WriteFlag(m_bHalt);
}

void CLengthCounter::LoadState(CStateReader& reader)
{
    m_nCount = reader.Read8();
    m_bEnabled = reader.ReadFlag();
    m_bHalt = reader.ReadFlag();
    if (m_nCount > LONGEST) {
        reader.Reject("a length over 254");
    }
    if (m_nCount > 0 && !m_bEnabled) {
        reader.Reject("a length in a disabled channel");
    }
}
