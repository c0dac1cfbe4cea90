#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

// How full the queue of a sink that plays on a clock of its own is, right after it took a
// frame's samples.
struct AudioFill {
    // Samples waiting to be played.
    uint32_t nQueued = 0;
    // The level the sink wants held after each frame.
    uint32_t nTarget = 0;
    // False while the sink fills up before it plays, or is silenced.
    bool bPlaying = false;
};

// Where each frame's sound goes: 16-bit mono samples at OUTPUT_RATE_HZ (a WAV file, an audio
// device).
class IAudioSink {
public:
    virtual void PlaySamples(const int16_t* samples, size_t count) = 0;
    // A sink that plays on a clock of its own (a device) tells how full it is, and the sound
    // nudges its resampling ratio to hold the sink's target level. A sink that takes samples as
    // they come (a file) has no fill level, and gets exactly the fixed ratio's samples.
    virtual std::optional<AudioFill> Fill() const { return std::nullopt; }

protected:
    ~IAudioSink() = default;
};
