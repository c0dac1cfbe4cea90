#include "sound/CFrameIrq.h"

#include <algorithm>

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

void CFrameIrq::SetInhibit(bool inhibit)
{
    m_bInhibit = inhibit;
    if (inhibit) {
        m_bFlag = false;
    }
}

void CFrameIrq::Restart(int64_t now, bool fourStep)
{
    m_nWindow = fourStep ? now + FIRST_SET : NEVER;
    m_nNextSet = m_nWindow;
}

void CFrameIrq::RunTo(int64_t now)
{
    // A read's clear falls between the sets before it and those from its cycle on.
    if (now >= m_nClearAt) {
        RunSetsTo(m_nClearAt - 1);
        m_bFlag = false;
        m_nClearAt = NEVER;
    }
    RunSetsTo(now);
}

void CFrameIrq::RunSetsTo(int64_t now)
{
    while (now >= m_nNextSet) {
        const bool last = m_nNextSet == m_nWindow + SET_CYCLES - 1;
        if (last && m_bInhibit) {
            m_bFlag = false;
        } else if (!m_bFlag) {
            m_bFlag = true;
            m_nRaised = m_nNextSet;
        }
        if (last) {
            m_nWindow += PERIOD;
            SkipWindowsBefore(now);
            m_nNextSet = m_nWindow;
        } else {
            ++m_nNextSet;
        }
    }
}

void CFrameIrq::SkipWindowsBefore(int64_t now)
{
    // Windows that end before now each leave the flag as their last cycle does.
    const int64_t windows = (now - (m_nWindow + SET_CYCLES - 1)) / PERIOD;
    if (windows <= 0) {
        return;
    }
    const int64_t lastSkipped = m_nWindow + (windows - 1) * PERIOD;
    m_nWindow += windows * PERIOD;
    if (m_bInhibit) {
        m_bFlag = false;
    } else if (!m_bFlag) {
        m_bFlag = true;
        m_nRaised = lastSkipped;
    }
}

bool CFrameIrq::Read(int64_t now)
{
    m_nClearAt = (now + 1) | 1;
    return m_bFlag;
}

void CFrameIrq::SaveState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nWindow));
    writer.Write64(static_cast<uint64_t>(m_nNextSet));
    writer.Write64(static_cast<uint64_t>(m_nRaised));
    writer.WriteFlag(m_bInhibit);
    writer.WriteFlag(m_bFlag);
}

void CFrameIrq::SaveClearState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nClearAt));
}

void CFrameIrq::LoadClearState(CStateReader& reader, int64_t now)
{
    m_nClearAt = static_cast<int64_t>(reader.Read64());
    // A read clears the flag within two cycles.
    if (m_nClearAt != NEVER && (now < 0 || m_nClearAt <= now || m_nClearAt - now > 2)) {
        reader.Reject("a frame interrupt clear out of range");
    }
}

void CFrameIrq::LoadState(CStateReader& reader, int64_t now)
{
    m_nClearAt = NEVER;
    m_nWindow = static_cast<int64_t>(reader.Read64());
    m_nNextSet = static_cast<int64_t>(reader.Read64());
    m_nRaised = static_cast<int64_t>(reader.Read64());
    m_bInhibit = reader.ReadFlag();
    m_bFlag = reader.ReadFlag();
    // The next window lies at most a period ahead of the unit's cycle now (which is not
    // negative, so the difference cannot overflow), and the flag rose in the past.
    if (m_nWindow < 0 || m_nNextSet < m_nWindow || now < 0 ||
        (m_nWindow != NEVER && (m_nNextSet - m_nWindow >= SET_CYCLES || m_nWindow - now > PERIOD)) ||
        m_nRaised < 0 || m_nRaised > now) {
        reader.Reject("a frame interrupt cycle out of range");
    }
}
