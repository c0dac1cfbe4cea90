#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CRewindHistory;
class CSaveStates;
class CScreen;

// The running console's timeline beside the frames it plays: rewind, which keeps each frame's
// state and picture in a bounded history and plays them back, and run-ahead, which runs a few
// frames further after each frame, shows the last of them and goes back. Both reach the console
// through its save states.
class CTimeline {
public:
    // Rewind keeps at least REWIND_SECONDS of play, within REWIND_BYTE_BUDGET.
    static constexpr int32_t REWIND_SECONDS = 60;
    static constexpr size_t REWIND_BYTE_BUDGET = 64u << 20;
    static constexpr int32_t MAX_RUN_AHEAD = 2;

    // Frames are drawn on screen; the console is the one states attaches.
    CTimeline(CSaveStates& states, CScreen& screen);
    ~CTimeline();
    CTimeline(const CTimeline&) = delete;
    CTimeline& operator=(const CTimeline&) = delete;

    // Rewind: while on, each frame's state and picture go into the history; while rewinding,
    // each step takes the console one frame back and shows that frame's picture, without
    // sound, holding at the oldest.
    void SetRewindEnabled(bool on);
    bool IsRewindEnabled() const { return m_pRewind != nullptr; }
    void SetRewinding(bool rewinding) { m_bRewinding = rewinding; }
    bool IsRewinding() const { return m_bRewinding && m_pRewind; }
    const CRewindHistory* RewindHistory() const { return m_pRewind.get(); }

    // Run-ahead: after each frame the console runs this many frames further with the same
    // input, shows the last of them and goes back by its state, so the picture answers input
    // sooner while the game, its sound and its frame count run as without. 0 (off) to
    // MAX_RUN_AHEAD.
    void SetRunAhead(int32_t frames);
    int32_t RunAhead() const { return m_nRunAhead; }

    // A console was powered on: the history starts afresh.
    void Restart();
    // The console presented a frame: rewind's snapshot, then run-ahead's frames. Frames run
    // ahead are rolled back, the CPU stopping in one of them included.
    void AfterFrame();
    // One rewind step: the frame before, or the oldest again. False when there is nothing to
    // go back to.
    bool StepBack();

private:
    void RunAheadFrames();
    // The state, and the picture the frame showed when the state does not hold it; the same put
    // back and shown.
    std::vector<uint8_t> Snapshot() const;
    void RestoreSnapshot(std::span<const uint8_t> snapshot);
    // Each frame's picture is kept while rewind or run-ahead is on.
    void UpdatePictureKeeping();

    CSaveStates& m_states;
    CScreen& m_screen;
    std::unique_ptr<CRewindHistory> m_pRewind;
    bool m_bRewinding = false;
    int32_t m_nRunAhead = 0;
};
