#pragma once
#include <cstdint>

class CStateReader;
class CStateWriter;

// The sprite pixels of one line, filled while the line before fetches its sprites: each slot
// draws its eight pixels where no earlier slot left an opaque one, so the lowest slot wins
// whatever its priority against the background.
class CSpriteLine {
public:
    static constexpr int WIDTH = 256;
    // A pixel: colour in bits 0-1 (0 transparent), palette in bits 2-3.
    static constexpr uint8_t BEHIND_BACKGROUND = 0x10;
    static constexpr uint8_t SPRITE_ZERO = 0x20;
    // The attribute bit that draws a row's bit 0 first.
    static constexpr uint8_t FLIP_HORIZONTAL = 0x40;

    void Clear();
    // Draws a slot's row: its two pattern bytes (already flipped vertically), attributes and x.
    void Draw(uint8_t patternLow, uint8_t patternHigh, uint8_t attributes, uint8_t x, bool spriteZero);

    uint8_t Pixel(int x) const { return m_pixels[x]; }
    // Whether any opaque sprite pixel lies in the eight columns of tile column `tile`.
    bool TileHasSprites(int tile) const { return (m_nTiles >> tile) & 1; }
    // The first and last columns of sprite 0's opaque pixels; first > last when it has none.
    int SpriteZeroFirst() const { return m_nZeroFirst; }
    int SpriteZeroLast() const { return m_nZeroLast; }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    uint8_t m_pixels[WIDTH] = {};
    uint32_t m_nTiles = 0;
    int m_nZeroFirst = WIDTH;
    int m_nZeroLast = -1;
};
