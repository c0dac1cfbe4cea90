#include "qt/CFrameRateMeter.h"

void CFrameRateMeter::Restart(Clock::time_point now)
{
    m_start = now;
    m_nFrames = 0;
}

double CFrameRateMeter::Take(Clock::time_point now)
{
    const std::chrono::duration<double> seconds = now - m_start;
    const double rate = seconds.count() > 0 ? static_cast<double>(m_nFrames) / seconds.count() : 0.0;
    Restart(now);
    return rate;
}
