#include "dotppu/CSpriteLine.h"

#include <algorithm>
#include <cstring>

#include "state/CStateReader.h"
#include "state/CStateWriter.h"

namespace {
constexpr uint8_t ATTRIBUTE_PALETTE = 0x03;
constexpr uint8_t ATTRIBUTE_BEHIND = 0x20;
constexpr uint8_t PIXEL_BITS = 0x3F;
}  // namespace

void CSpriteLine::Clear()
{
    std::memset(m_pixels, 0, sizeof m_pixels);
    m_nTiles = 0;
    m_nZeroFirst = WIDTH;
    m_nZeroLast = -1;
}

void CSpriteLine::Draw(uint8_t patternLow, uint8_t patternHigh, uint8_t attributes, uint8_t x, bool spriteZero)
{
    const bool flip = attributes & FLIP_HORIZONTAL;
    const uint8_t extra = static_cast<uint8_t>(((attributes & ATTRIBUTE_PALETTE) << 2) |
                                               ((attributes & ATTRIBUTE_BEHIND) ? BEHIND_BACKGROUND : 0) |
                                               (spriteZero ? SPRITE_ZERO : 0));
    for (int i = 0; i < 8; ++i) {
        const int position = x + i;
        if (position >= WIDTH) {
            break;
        }
        const int bit = flip ? i : 7 - i;
        const uint8_t colour = static_cast<uint8_t>(((patternLow >> bit) & 1) | (((patternHigh >> bit) & 1) << 1));
        uint8_t& pixel = m_pixels[position];
        if (colour != 0 && (pixel & 0x03) == 0) {
            pixel = colour | extra;
            m_nTiles |= 1u << (position >> 3);
            if (spriteZero) {
                m_nZeroFirst = std::min(m_nZeroFirst, position);
                m_nZeroLast = std::max(m_nZeroLast, position);
            }
        }
    }
}

void CSpriteLine::SaveState(CStateWriter& writer) const
{
    writer.WriteBytes(m_pixels);
}

void CSpriteLine::LoadState(CStateReader& reader)
{
    reader.ReadBytes(m_pixels);
    m_nTiles = 0;
    m_nZeroFirst = WIDTH;
    m_nZeroLast = -1;
    for (int x = 0; x < WIDTH; ++x) {
        if (m_pixels[x] & ~PIXEL_BITS) {
            reader.Reject("a sprite pixel with unknown bits");
        }
        if (m_pixels[x] & 0x03) {
            m_nTiles |= 1u << (x >> 3);
        }
        if ((m_pixels[x] & 0x03) && (m_pixels[x] & SPRITE_ZERO)) {
            m_nZeroFirst = std::min(m_nZeroFirst, x);
            m_nZeroLast = x;
        }
    }
}
