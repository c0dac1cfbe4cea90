#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/IAudioPort.h"
#include "sound/CApu.h"
#include "sound/CRateControl.h"
#include "sound/CResampler.h"
#include "state/StateFormat.h"

class ICartridgePort;
class IAudioSink;
class CStateReader;
class CStateWriter;

// The sound as the machine hears it: the audio unit listening to the audio registers, kept in
// the time of a real console, and each frame's sound resampled to 48 kHz for a sink.
//
// The machine's frame is longer than a real console's (it counts more cycles per frame), but
// it shows frames at the console's rate, so its sound must come at the console's pitch: a
// register write at a point of the machine's frame is applied at the same fraction of a real
// frame of 29,780.5 cycles. Clocking the unit with the machine's own cycles would sound 2.3%
// sharp.
class CSoundUnit : public IAudioPort {
public:
    // Cycles of a real NTSC console per frame, two frames at a time (29,780.5 each).
    static constexpr int32_t CONSOLE_CYCLES_PER_TWO_FRAMES = 59561;
    // The sound's section of a save state.
    static constexpr uint32_t STATE_TAG = StateTag("APU ");

    // The sound of a save state, read and checked apart from the unit, so that nothing of a
    // refused state reaches it.
    struct CStaged {
        CApu apu;
        int32_t nConsoleCycles = 0;
        bool bSecondFrame = false;
    };

    // The machine's frame: cycles per scanline, scanlines per frame, and the scanline at which
    // a frame ends (its present).
    CSoundUnit(IAudioSink& sink, int32_t cyclesPerScanline, int32_t scanlinesPerFrame,
               int32_t frameEndScanline);

    // Prepares the resampler: adjustable for a sink that tells its fill level (a device, whose
    // clock the sound then follows), fixed for one that does not (a file). False, with the
    // reason in error, when it cannot.
    bool Open(std::string& error);
    // The machine's counters that place a register write within the frame.
    void SetClock(const int32_t* cycles, const int32_t* scanline);
    // Power-on: a silent unit at the start of a frame, the sample channel reading cartridge
    // (null after the machine ends).
    void PowerOn(ICartridgePort* cartridge);

    // The cartridge goes away: the sample channel reads zeros.
    void DetachCartridge() { m_apu.SetCartridge(nullptr); }

    void WriteRegister(uint16_t address, uint8_t value) override;
    // The frame has ended (its present): its sound goes to the sink, and the sink's fill level
    // steers the resampling ratio. While the sink takes it, Apu().Samples() still holds the
    // frame's sound as the unit made it.
    void EndFrame();

    // A frame of sound that an audio unit of its own owner made (the accurate machine runs one
    // in its own time): it goes to the sink as this unit's frames do.
    void PlayFrame(const CApu& apu);

    // The sound has ended: what the resampler still holds goes to the sink.
    void Flush();

    const CApu& Apu() const { return m_apu; }
    // The resampling ratio's nudge now (dynamic rate control), at most half a percent.
    double RatioAdjust() const { return m_resampler.RatioAdjust(); }

    // Save states hold the audio unit and its place in the frame: the console cycles run in
    // this frame and which of the pair it is. The resampler is not saved: libsoxr has no way
    // to export its state, which is only the last few milliseconds of sound already made, so
    // a loaded state's sound follows on from what the resampler holds.
    void SaveState(CStateWriter& writer) const;
    // Reads the STATE_TAG section into staged; false when it cannot be trusted (the reader
    // says why).
    bool ReadState(CStateReader& reader, CStaged& staged) const;
    void RestoreState(const CStaged& staged);
    // For a state without sound: the audio unit powered on afresh, silent until the game
    // writes its registers, at the machine's place in the frame.
    void PowerOnInFrame();

private:
    // The machine's cycles into the frame, counted from the end of the last frame.
    int64_t MachineCycleInFrame() const;
    // The console cycle of the frame that a machine cycle of the frame maps to.
    int64_t ConsoleCycleAt(int64_t machineCycle, bool secondFrame) const;
    // Runs the unit up to the console cycle that the machine's position in the frame maps to.
    void CatchUp(int64_t machineCycle);
    static int32_t ConsoleCyclesOf(bool secondFrame);
    // Steers the ratio towards the fill level a device's sink wants.
    void FollowSink();

    IAudioSink& m_sink;
    const int32_t m_nCyclesPerScanline;
    const int32_t m_nScanlinesPerFrame;
    const int32_t m_nFrameEndScanline;
    const int64_t m_nMachineCyclesPerFrame;
    const int32_t* m_pCycles = nullptr;
    const int32_t* m_pScanline = nullptr;
    CApu m_apu;
    CResampler m_resampler;
    CRateControl m_rateControl;
    // Console cycles run in the current frame, and which half of a two-frame pair it is.
    int32_t m_nConsoleCycles = 0;
    bool m_bSecondFrame = false;
    std::array<int16_t, 4096> m_output = {};
};
