#include "platform/CSurface.h"

#include <algorithm>
#include <cstddef>

namespace {

int32_t RowBytes(int32_t width, int32_t bitsPerPixel)
{
    return width * std::max((bitsPerPixel + 7) / 8, 0);
}

}  // namespace

CSurface::CSurface(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pitch, uint32_t greenMask)
    : m_nWidth(std::max(width, 0)),
      m_nHeight(std::max(height, 0)),
      m_nBitsPerPixel(bitsPerPixel),
      m_nPitch(std::max(pitch, RowBytes(m_nWidth, bitsPerPixel))),
      m_nGreenMask(greenMask),
      m_pixels(static_cast<size_t>(m_nPitch) * static_cast<size_t>(m_nHeight))
{
}
