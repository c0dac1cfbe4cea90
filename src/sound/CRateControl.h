#pragma once
#include <cstdint>

// Dynamic rate control: from the audio queue's level after each frame's samples were added,
// the nudge to the resampling ratio that brings the level back to its target. The level is
// averaged over frames first, so the control follows the device's clock, not the jitter of
// single frames; the nudge is at most half a percent either way.
class CRateControl {
public:
    static constexpr double MAX_ADJUST = 0.005;

    // Starts the average afresh at the next level (when the device starts playing).
    void Restart() { m_bRestart = true; }
    // The ratio nudge for the level after this frame: a fuller queue than target asks for
    // fewer samples per frame, an emptier one for more.
    double Update(uint32_t queued, uint32_t target);

private:
    double m_fLevel = 0.0;
    bool m_bRestart = true;
};
