#pragma once
#include <cstdint>

// One decoded 8x8 pattern tile: 64 two-bit pixel values, x 0-7 left to right, y 0-7 top down.
class CPatternTile {
public:
    void SetPixel(int x, int y, uint8_t value) { m_pixels[y * 8 + x] = value; }
    uint8_t GetPixel(int x, int y) const { return m_pixels[y * 8 + x]; }
    const uint8_t* Row(int y) const { return m_pixels + y * 8; }

private:
    uint8_t m_pixels[64] = {};
};
