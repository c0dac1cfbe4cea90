#pragma once
#include <array>
#include <cstdint>

class CStateReader;
class CStateWriter;

// The background's fetch latches and shift registers. The fetches of a tile fill the latches;
// a reload moves them into the low byte of the 16-bit shifters while the high byte holds the
// tile being drawn, and every dot of drawing shifts them one pixel. The attribute shifters
// hold each tile's palette bit copied across its eight pixels, which draws the same as the
// hardware's 8-bit shifters fed from a latch. Shifting brings in 0 on the low pattern plane,
// 1 on the high one and the palette bits last reloaded on the attributes: seen only where rendering
// switched off and on again skips a reload.
class CBackgroundPipeline {
public:
    void SetNameByte(uint8_t value) { m_nameByte = value; }
    uint8_t NameByte() const { return m_nameByte; }
    void SetAttribute(uint8_t palette) { m_attribute = palette & 0x03; }
    void SetPatternLow(uint8_t value) { m_patternLowLatch = value; }
    void SetPatternHigh(uint8_t value) { m_patternHighLatch = value; }

    void Shift() { Shift(1); }
    // As many dots of shifting at once.
    void Shift(int count)
    {
        const unsigned in = (1u << count) - 1;
        m_patternLow = static_cast<uint16_t>(m_patternLow << count);
        m_patternHigh = static_cast<uint16_t>((m_patternHigh << count) | in);
        m_attributeLow = static_cast<uint16_t>((m_attributeLow << count) | ((m_attributeLow & 1) ? in : 0));
        m_attributeHigh = static_cast<uint16_t>((m_attributeHigh << count) | ((m_attributeHigh & 1) ? in : 0));
    }
    void Reload()
    {
        m_patternLow = static_cast<uint16_t>((m_patternLow & 0xFF00) | m_patternLowLatch);
        m_patternHigh = static_cast<uint16_t>((m_patternHigh & 0xFF00) | m_patternHighLatch);
        m_attributeLow = static_cast<uint16_t>((m_attributeLow & 0xFF00) | ((m_attribute & 1) ? 0xFF : 0));
        m_attributeHigh = static_cast<uint16_t>((m_attributeHigh & 0xFF00) | ((m_attribute & 2) ? 0xFF : 0));
    }

    // The pixel under the fine x tap: palette in bits 2-3, colour in bits 0-1 (0 transparent).
    uint8_t Pixel(int fineX) const { return Tap(15 - fineX); }
    // The next eight pixels as Pixel gives them over eight dots of shifting, one per byte of
    // the result, leftmost in the lowest byte.
    uint64_t Tile(int fineX) const
    {
        const int shift = 8 - fineX;
        const uint64_t colour = SPREAD[(m_patternLow >> shift) & 0xFF] | (SPREAD[(m_patternHigh >> shift) & 0xFF] << 1);
        const uint64_t palette = (SPREAD[(m_attributeLow >> shift) & 0xFF] << 2) |
                                 (SPREAD[(m_attributeHigh >> shift) & 0xFF] << 3);
        const uint64_t opaque = ((colour | (colour >> 1)) & LANE_BIT_0) * 0xFF;
        return (colour | palette) & opaque;
    }

    void SaveState(CStateWriter& writer) const;
    void LoadState(CStateReader& reader);

private:
    static constexpr uint64_t LANE_BIT_0 = 0x0101010101010101ull;
    // Bit 7 - i of a byte moved to bit 0 of byte i: a pattern row spread over eight pixels.
    static constexpr std::array<uint64_t, 256> SPREAD = [] {
        std::array<uint64_t, 256> table{};
        for (int value = 0; value < 256; ++value) {
            for (int i = 0; i < 8; ++i) {
                table[value] |= static_cast<uint64_t>((value >> (7 - i)) & 1) << (8 * i);
            }
        }
        return table;
    }();

    uint8_t Tap(int bit) const
    {
        const unsigned colour = ((m_patternLow >> bit) & 1u) | (((m_patternHigh >> bit) & 1u) << 1);
        const unsigned palette = ((m_attributeLow >> bit) & 1u) | (((m_attributeHigh >> bit) & 1u) << 1);
        return static_cast<uint8_t>(colour ? (palette << 2 | colour) : 0);
    }

    uint8_t m_nameByte = 0;
    uint8_t m_attribute = 0;
    uint8_t m_patternLowLatch = 0;
    uint8_t m_patternHighLatch = 0;
    uint16_t m_patternLow = 0;
    uint16_t m_patternHigh = 0;
    uint16_t m_attributeLow = 0;
    uint16_t m_attributeHigh = 0;
};
