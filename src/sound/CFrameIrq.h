#pragma once
#include <cstdint>
#include <limits>

class CStateReader;
class CStateWriter;

// The frame counter's interrupt flag, in the unit's cycles since power-on. The four-step
// sequence raises it in three cycles in a row, 29,828 to 29,830 cycles after the sequence
// started over, and again every 29,830 cycles; the five-step sequence never does. The flag is
// worked out only when asked, from the time the owner gives, so the unit can run in long spans.
class CFrameIrq {
public:
    static constexpr int64_t NEVER = std::numeric_limits<int64_t>::max();
    static constexpr int64_t FIRST_SET = 29828;
    static constexpr int64_t SET_CYCLES = 3;
    static constexpr int64_t PERIOD = 29830;

    // The sequence starts over at cycle now.
    void Restart(int64_t now, bool fourStep) { m_nWindow = fourStep ? now + FIRST_SET : NEVER; }
    // $4017 bit 6: while set the flag stays clear.
    void SetInhibit(bool inhibit);
    // Raises the flag if the sequence reached one of its cycles by now.
    void RunTo(int64_t now);
    bool Flag() const { return m_bFlag; }
    // A $4015 read at now (after RunTo(now)): the flag as it was, cleared unless it is being
    // set in this very cycle.
    bool Read(int64_t now);
    // The cycle at which the flag next goes up; NEVER while it is up or cannot rise.
    int64_t NextSet() const { return m_bFlag || m_bInhibit ? NEVER : m_nWindow; }
    // Power-on and the Reset button: the flag falls.
    void Clear() { m_bFlag = false; }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    bool IsSetting(int64_t now) const { return now >= m_nWindow && now < m_nWindow + SET_CYCLES; }

    // The first of the three cycles that set the flag next, or are setting it now.
    int64_t m_nWindow = NEVER;
    bool m_bInhibit = false;
    bool m_bFlag = false;
};
