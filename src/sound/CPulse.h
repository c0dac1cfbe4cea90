#pragma once
#include <cstdint>

#include "sound/CChannelOutput.h"
#include "sound/CEnvelope.h"
#include "sound/CLengthCounter.h"
#include "sound/CTimer.h"

class CStateReader;
class CStateWriter;

// A pulse channel ($4000-$4003 or $4004-$4007): an eight-step duty sequence clocked every
// 2 * (period + 1) cycles, the envelope, the sweep unit and the length counter. A new object
// is a channel at power-on.
class CPulse {
public:
    // The first pulse channel's sweep negates by ones' complement (one more is taken off);
    // the second's by two's complement.
    explicit CPulse(bool onesComplement) : m_bOnesComplement(onesComplement) {}

    void Attach(CStepBuffer* buffer) { m_output.Attach(buffer, 1); }

    // reg is the register's offset from the channel's first, 0-3.
    void Write(uint16_t reg, uint8_t value);
    void SetEnabled(bool enabled) { m_length.SetEnabled(enabled); }
    void ClockQuarterFrame() { m_envelope.ClockQuarterFrame(); }
    void ClockHalfFrame();
    void EndLengthClock() { m_length.EndClock(); }

    // Runs cycles cycles from time (cycles since the step buffer's box 0).
    void Advance(int32_t time, int32_t cycles);
    // Sends the level that the state now gives, after a write or a frame clock.
    void Refresh(int32_t time) { m_output.Set(time, CurrentLevel()); }

    // What the channel sends to the mixer now, 0-15.
    int32_t Output() const { return m_output.Level(); }
    bool IsLengthActive() const { return m_length.IsActive(); }

    // Which complement the sweep takes is the channel's identity, not state.
    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    int32_t TargetPeriod() const;
    bool IsMuted() const;
    bool IsAudible() const;
    int32_t CurrentLevel() const;
    void SetPeriod(int32_t period);

    CEnvelope m_envelope;
    CLengthCounter m_length;
    CTimer m_timer{2};
    CChannelOutput m_output;
    bool m_bOnesComplement;
    uint8_t m_nDuty = 0;
    uint8_t m_nStep = 0;
    // The 11-bit period as written or swept, in units of two cycles, less one.
    int32_t m_nPeriod = 0;
    bool m_bSweepEnabled = false;
    bool m_bSweepNegate = false;
    bool m_bSweepReload = false;
    uint8_t m_nSweepPeriod = 0;
    uint8_t m_nSweepDivider = 0;
    uint8_t m_nSweepShift = 0;
};
