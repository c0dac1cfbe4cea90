#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

class CStateReader;
class CStateWriter;

// The frame counter's interrupt flag, in the unit's cycles since power-on. The four-step
// sequence raises it in three cycles in a row, 29,828 to 29,830 cycles after the sequence
// started over, and again every 29,830 cycles; the five-step sequence never does. While $4017
// inhibits the interrupt, the first two of those cycles still raise the flag that $4015 shows,
// the third takes it down again, and the CPU's IRQ input never sees it. The flag is worked out
// only when asked, from the time the owner gives, so the unit can run in long spans.
class CFrameIrq {
public:
    static constexpr int64_t NEVER = std::numeric_limits<int64_t>::max();
    static constexpr int64_t FIRST_SET = 29828;
    static constexpr int64_t SET_CYCLES = 3;
    static constexpr int64_t PERIOD = 29830;

    // The sequence starts over at cycle now.
    void Restart(int64_t now, bool fourStep);
    // $4017 bit 6: setting it clears the flag.
    void SetInhibit(bool inhibit);
    // Raises the flag if the sequence reached one of its cycles by now.
    void RunTo(int64_t now);
    bool Flag() const { return m_bFlag; }
    // The flag as the CPU's IRQ input has it in cycle now: it reaches the input a cycle after
    // it rises, where $4015 already shows it.
    bool LineAt(int64_t now) const { return m_bFlag && !m_bInhibit && m_nRaised < now; }
    // A $4015 read in cycle now: the flag as it is. The read clears it at the start of the
    // next get cycle (an odd cycle), so a read in the cycle between still sees it. The owner
    // reads before the cycle's own events, so a flag set in the cycle of the read is not seen.
    bool Read(int64_t now);
    // The cycle of the next change the IRQ input can see: the flag going up, or a read's
    // clear; NEVER when none is due.
    int64_t NextChange() const
    {
        return std::min(m_nClearAt, m_bFlag || m_bInhibit ? NEVER : m_nNextSet);
    }
    // Power-on and the Reset button: the flag falls.
    void Clear() { m_bFlag = false; }

    void SaveState(CStateWriter& writer) const;
    // Checked against the unit's cycle now.
    void LoadState(CStateReader& reader, int64_t now);
    // A read's clear still to come, apart from the rest (states without it have none).
    void SaveClearState(CStateWriter& writer) const;
    void LoadClearState(CStateReader& reader, int64_t now);

private:
    // Raises the flag for the sequence's cycles up to now.
    void RunSetsTo(int64_t now);
    // Moves past the whole windows that end before now at once, however many.
    void SkipWindowsBefore(int64_t now);

    // The first of the three cycles of the window that holds m_nNextSet.
    int64_t m_nWindow = NEVER;
    // The next cycle that sets the flag, not yet reached.
    int64_t m_nNextSet = NEVER;
    // The cycle the flag last rose.
    int64_t m_nRaised = 0;
    // The get cycle at which a $4015 read clears the flag; NEVER when none is coming.
    int64_t m_nClearAt = NEVER;
    bool m_bInhibit = false;
    bool m_bFlag = false;
};
