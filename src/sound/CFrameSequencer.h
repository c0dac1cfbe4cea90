#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// Clocks the envelopes and the triangle's linear counter every quarter frame, the length
// counters and sweeps every half frame, in four steps per 29,830 cycles or, once $4017
// bit 7 is set, five steps per 37,282 cycles. Its interrupt is CFrameIrq. A new object is
// the sequencer at power-on.
class CFrameSequencer {
public:
    static constexpr uint8_t QUARTER_FRAME = 1;
    static constexpr uint8_t HALF_FRAME = 2;

    // $4017: starts the sequence over; returns the clocks due at once (the five-step mode
    // clocks a quarter and a half frame).
    uint8_t Write(uint8_t value);

    bool IsFiveStep() const { return m_bFiveStep; }
    int32_t CyclesToNextStep() const;
    // Runs cycles cycles, no more than CyclesToNextStep(); returns the clocks of a step reached.
    uint8_t Advance(int32_t cycles);

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    bool m_bFiveStep = false;
    uint8_t m_nStep = 0;
    // Cycles since the sequence started over.
    int32_t m_nCycle = 0;
};
