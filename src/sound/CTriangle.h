#pragma once
#include <cstdint>

#include "sound/CChannelOutput.h"
#include "sound/CLengthCounter.h"
#include "sound/CTimer.h"

class CStateReader;
class CStateWriter;

// The triangle channel ($4008-$400B): a 32-step ramp clocked every period + 1 cycles while
// both the linear counter and the length counter are non-zero. Stopped, it holds its level.
// A new object is a channel at power-on.
class CTriangle {
public:
    // The mixer's weight of one unit of Output(), in tnd units (see CMixer).
    void Attach(CStepBuffer* buffer, int64_t unitWeight) { m_output.Attach(buffer, unitWeight); }

    // reg is the register's offset from $4008, 0-3.
    void Write(uint16_t reg, uint8_t value);
    void SetEnabled(bool enabled) { m_length.SetEnabled(enabled); }
    void ClockQuarterFrame();
    void ClockHalfFrame() { m_length.ClockHalfFrame(); }
    void EndLengthClock() { m_length.EndClock(); }
    // The Reset button: the ramp back to its first step (level 15).
    void ResetPhase() { m_nStep = 0; }

    void Advance(int32_t time, int32_t cycles);
    void Refresh(int32_t time) { m_output.Set(time, CurrentLevel()); }

    // What the channel sends to the mixer now, in half steps: 0-30 (15 for the ultrasonic
    // periods, see CurrentLevel).
    int32_t Output() const { return m_output.Level(); }
    bool IsLengthActive() const { return m_length.IsActive(); }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    bool IsRunning() const { return m_nLinear > 0 && m_length.IsActive(); }
    int32_t CurrentLevel() const;
    int32_t StepLevel() const;
    void SetPeriod(int32_t period);

    CLengthCounter m_length;
    CTimer m_timer{1};
    CChannelOutput m_output;
    uint8_t m_nStep = 0;
    int32_t m_nPeriod = 0;
    uint8_t m_nLinear = 0;
    uint8_t m_nLinearReload = 0;
    bool m_bControl = false;
    bool m_bLinearReloadPending = false;
};
