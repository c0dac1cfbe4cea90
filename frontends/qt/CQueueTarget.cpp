#include "qt/CQueueTarget.h"

#include <algorithm>

void CQueueTarget::OnUnderrun()
{
    m_nLevel = std::min(m_nLevel + RISE, MAX_LEVEL);
    m_nFramesToFall = FRAMES_PER_FALL;
}

void CQueueTarget::OnFrame()
{
    if (--m_nFramesToFall > 0) {
        return;
    }
    m_nFramesToFall = FRAMES_PER_FALL;
    if (m_nLevel > MIN_LEVEL) {
        --m_nLevel;
    }
}
