#pragma once
#include <cstdint>

#include "sound/CChannelOutput.h"
#include "sound/CEnvelope.h"
#include "sound/CLengthCounter.h"
#include "sound/CTimer.h"

class CStateReader;
class CStateWriter;

// The noise channel ($400C-$400F): a 15-bit feedback shift register clocked at one of 16
// rates, fed back from bit 1, or from bit 6 in the short mode; the envelope volume is heard
// while bit 0 is clear. A new object is a channel at power-on.
class CNoise {
public:
    void Attach(CStepBuffer* buffer, int64_t unitWeight) { m_output.Attach(buffer, unitWeight); }

    // reg is the register's offset from $400C, 0-3.
    void Write(uint16_t reg, uint8_t value);
    void SetEnabled(bool enabled) { m_length.SetEnabled(enabled); }
    void ClockQuarterFrame() { m_envelope.ClockQuarterFrame(); }
    void ClockHalfFrame() { m_length.ClockHalfFrame(); }
    void EndLengthClock() { m_length.EndClock(); }

    void Advance(int32_t time, int32_t cycles);
    void Refresh(int32_t time) { m_output.Set(time, CurrentLevel()); }

    // What the channel sends to the mixer now, 0-15.
    int32_t Output() const { return m_output.Level(); }
    bool IsLengthActive() const { return m_length.IsActive(); }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    bool IsAudible() const { return m_length.IsActive() && m_envelope.Volume() > 0; }
    int32_t CurrentLevel() const;
    void Shift(int32_t count);
    void ShiftAndSend(int32_t firstClock, int32_t clocks);
    void SetRate(uint8_t rate);

    CEnvelope m_envelope;
    CLengthCounter m_length;
    CTimer m_timer{4};
    CChannelOutput m_output;
    uint16_t m_nShift = 1;
    // The feedback's second bit: 1, or 6 in the short mode.
    uint8_t m_nTap = 1;
    // $400E bits 0-3, which choose the timer's period.
    uint8_t m_nRate = 0;
};
