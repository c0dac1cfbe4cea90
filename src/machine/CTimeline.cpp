#include "machine/CTimeline.h"

#include <algorithm>
#include <string>

#include "display/CScreen.h"
#include "machine/CRewindHistory.h"
#include "machine/CSaveStates.h"
#include "machine/IConsole.h"

namespace {
// A rewind snapshot: the state's size (4 bytes, little-endian), the state, then the picture
// unless the state holds it.
constexpr size_t SNAPSHOT_HEADER = 4;
// The classic machine presents at 60 frames a second, the accurate one a little faster.
constexpr size_t REWIND_FRAMES_PER_SECOND = 61;
}  // namespace

CTimeline::CTimeline(CSaveStates& states, CScreen& screen) : m_states(states), m_screen(screen) {}

CTimeline::~CTimeline() = default;

void CTimeline::SetRewindEnabled(bool on)
{
    if (!on) {
        m_pRewind.reset();
    } else if (!m_pRewind) {
        m_pRewind = std::make_unique<CRewindHistory>(REWIND_SECONDS * REWIND_FRAMES_PER_SECOND, REWIND_BYTE_BUDGET);
    }
    UpdatePictureKeeping();
}

void CTimeline::SetRunAhead(int32_t frames)
{
    m_nRunAhead = std::clamp(frames, 0, MAX_RUN_AHEAD);
    // The real timeline's frames are drawn but not shown: the frame ahead is shown instead.
    m_screen.SetPresenting(m_nRunAhead == 0);
    UpdatePictureKeeping();
}

void CTimeline::UpdatePictureKeeping()
{
    if (IConsole* console = m_states.Console()) {
        console->KeepPictures(m_pRewind || m_nRunAhead > 0);
    }
}

void CTimeline::Restart()
{
    if (m_pRewind) {
        m_pRewind->Clear();
    }
    UpdatePictureKeeping();
}

void CTimeline::AfterFrame()
{
    if (m_pRewind) {
        m_pRewind->Push(Snapshot());
    }
    if (m_nRunAhead > 0) {
        RunAheadFrames();
    }
}

void CTimeline::RunAheadFrames()
{
    IConsole& console = *m_states.Console();
    const std::vector<uint8_t> state = m_states.Save(false);
    std::span<const uint8_t> shown = console.Picture();
    std::vector<uint8_t> picture(shown.begin(), shown.end());
    console.SetAhead(true);
    bool running = true;
    for (int32_t i = 0; i < m_nRunAhead && running; ++i) {
        const int64_t frames = console.Frames();
        do {
            running = console.RunPass(false);
        } while (running && console.Frames() == frames);
    }
    // A frame ahead that stopped the machine is not shown: the real timeline meets the stop
    // itself and reports it.
    if (running) {
        shown = console.Picture();
        picture.assign(shown.begin(), shown.end());
    }
    std::string error;
    m_states.Load(state, false, error);
    console.SetAhead(false);
    console.ShowPicture(picture);
}

bool CTimeline::StepBack()
{
    m_pRewind->StepBack();
    if (m_pRewind->Count() == 0) {
        return false;
    }
    RestoreSnapshot(m_pRewind->Newest());
    return true;
}

std::vector<uint8_t> CTimeline::Snapshot() const
{
    const IConsole& console = *m_states.Console();
    const std::vector<uint8_t> state = m_states.Save(true);
    const std::span<const uint8_t> picture =
        console.StateHoldsPicture() ? std::span<const uint8_t>() : console.Picture();
    std::vector<uint8_t> snapshot;
    snapshot.reserve(SNAPSHOT_HEADER + state.size() + picture.size());
    for (size_t i = 0; i < SNAPSHOT_HEADER; ++i) {
        snapshot.push_back(static_cast<uint8_t>(state.size() >> (8 * i)));
    }
    snapshot.insert(snapshot.end(), state.begin(), state.end());
    snapshot.insert(snapshot.end(), picture.begin(), picture.end());
    return snapshot;
}

void CTimeline::RestoreSnapshot(std::span<const uint8_t> snapshot)
{
    IConsole& console = *m_states.Console();
    size_t size = 0;
    for (size_t i = 0; i < SNAPSHOT_HEADER; ++i) {
        size |= static_cast<size_t>(snapshot[i]) << (8 * i);
    }
    std::string error;
    if (m_states.Load(snapshot.subspan(SNAPSHOT_HEADER, size), true, error)) {
        console.ShowPicture(console.StateHoldsPicture() ? console.Picture() : snapshot.subspan(SNAPSHOT_HEADER + size));
    }
}
