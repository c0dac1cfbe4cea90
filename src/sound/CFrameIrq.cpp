#include "sound/CFrameIrq.h"

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

void CFrameIrq::SetInhibit(bool inhibit)
{
    m_bInhibit = inhibit;
    if (inhibit) {
        m_bFlag = false;
    }
}

void CFrameIrq::RunTo(int64_t now)
{
    if (now < m_nWindow) {
        return;
    }
    m_bFlag |= !m_bInhibit;
    const int64_t lastSet = m_nWindow + SET_CYCLES - 1;
    if (now > lastSet) {
        // On to the window that now falls in or before; those passed could only raise the flag again.
        m_nWindow += PERIOD * ((now - lastSet + PERIOD - 1) / PERIOD);
    }
}

bool CFrameIrq::Read(int64_t now)
{
    const bool flag = m_bFlag;
    if (!IsSetting(now)) {
        m_bFlag = false;
    }
    return flag;
}

void CFrameIrq::SaveState(CStateWriter& writer) const
{
    writer.Write64(static_cast<uint64_t>(m_nWindow));
    writer.WriteFlag(m_bInhibit);
    writer.WriteFlag(m_bFlag);
}

void CFrameIrq::LoadState(CStateReader& reader)
{
    m_nWindow = static_cast<int64_t>(reader.Read64());
    m_bInhibit = reader.ReadFlag();
    m_bFlag = reader.ReadFlag();
    if (m_nWindow < 0) {
        reader.Reject("a frame interrupt cycle out of range");
    }
}
