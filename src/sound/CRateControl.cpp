#include "sound/CRateControl.h"

#include <algorithm>

namespace {
// How fast the averaged level follows the measured one, per frame.
constexpr double LEVEL_SMOOTHING = 0.05;
// Nudge per level off the target by the whole target.
constexpr double RATE_GAIN = 0.01;
}  // namespace

double CRateControl::Update(uint32_t queued, uint32_t target)
{
    if (m_bRestart) {
        m_fLevel = queued;
        m_bRestart = false;
    }
    m_fLevel += LEVEL_SMOOTHING * (static_cast<double>(queued) - m_fLevel);
    const double error = (m_fLevel - target) / target;
    return std::clamp(-RATE_GAIN * error, -MAX_ADJUST, MAX_ADJUST);
}
