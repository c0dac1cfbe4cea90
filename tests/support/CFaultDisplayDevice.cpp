#include "support/CFaultDisplayDevice.h"

void CFaultDisplayDevice::FailStep(DisplayStep step, DisplayStatus status, bool once)
{
    m_faults[Index(step)] = Fault{status, once};
}

void CFaultDisplayDevice::ClearFaults()
{
    m_faults.fill(Fault{});
}

DisplayStatus CFaultDisplayDevice::Check(DisplayStep step)
{
    ++m_calls[Index(step)];
    Fault& fault = m_faults[Index(step)];
    const DisplayStatus status = fault.status;
    if (fault.once) {
        fault = Fault{};
    }
    return status;
}

void CFaultDisplayDevice::OnPresented(const CSurface& /*primary*/)
{
    ++m_nPresents;
}

void CFaultDisplayDevice::OnRestored(const CSurface& /*surface*/)
{
    ++m_nRestores;
}

void CFaultDisplayDevice::OnCooperativeLevel(bool /*fullScreen*/)
{
    ++m_nCooperativeLevels;
}
