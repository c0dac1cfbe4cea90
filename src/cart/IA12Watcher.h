#pragma once
#include <cstdint>

// A board that watches the picture unit's address bus: told of each rise of address line A12
// (from a pattern fetch of the $1000 half, or a $2006/$2007 access), with the picture unit's
// dot count at that moment, so it can count scanlines or filter short pulses.
class IA12Watcher {
public:
    virtual void OnA12Rise(int64_t dot) = 0;

protected:
    ~IA12Watcher() = default;
};
