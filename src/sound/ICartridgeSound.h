#pragma once
#include <cstdint>

class CStepBuffer;

// A cartridge's own sound chip as the audio unit runs it: in the unit's cycles, beside the
// console's channels. Its level changes go to the mixer's cartridge group, in units of
// 1 / CMixer::CARTRIDGE_SCALE of the mixer's output, added to the console's mix after its
// non-linear stage; the sum goes through the same filters to the samples.
class ICartridgeSound {
public:
    virtual void Attach(CStepBuffer* buffer) = 0;
    // Runs cycles cycles from time (cycles since the buffer's box 0). The unit runs up to a
    // write before the chip's registers take it.
    virtual void Advance(int32_t time, int32_t cycles) = 0;

protected:
    ~ICartridgeSound() = default;
};
