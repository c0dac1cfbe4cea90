#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// Silences a pulse, triangle or noise note after a number of half frames, unless halted.
// $4015 enables it; disabled, it holds 0 and ignores loads. A load in the same cycle as a
// half-frame clock that found the counter running is ignored: the owner ends that cycle with
// EndClock (at once where nothing can write in the clock's cycle).
class CLengthCounter {
public:
    void SetEnabled(bool enabled);
    void SetHalt(bool halt) { m_bHalt = halt; }
    // Bits 3-7 of the channel's last register choose the length.
    void Load(uint8_t value);
    void ClockHalfFrame();
    void EndClock() { m_bClockedRunning = false; }
    bool IsActive() const { return m_nCount > 0; }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    uint8_t m_nCount = 0;
    bool m_bEnabled = false;
    bool m_bHalt = false;
    // Clocked in the current cycle while its count was above 0.
    bool m_bClockedRunning = false;
};
