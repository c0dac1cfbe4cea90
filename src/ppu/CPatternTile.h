#pragma once
#include <cstdint>

// One decoded 8x8 pattern tile: 64 two-bit pixel values, x 0-7 left to right, y 0-7 top down.
class CPatternTile {
public:
    // Row y from its two bit planes as pattern memory holds them: bit 7 is pixel 0, the low
    // plane gives bit 0 of each value and the high plane bit 1.
    void DecodeRow(int y, uint8_t low, uint8_t high)
    {
        for (int x = 0; x < 8; ++x) {
            const int shift = 7 - x;
            m_pixels[y * 8 + x] = static_cast<uint8_t>((((high >> shift) & 1) << 1) | ((low >> shift) & 1));
        }
    }
    const uint8_t* Row(int y) const { return m_pixels + y * 8; }

private:
    uint8_t m_pixels[64] = {};
};
