#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CPalette.h"

// A pixel surface in plain memory: 8, 16, 24 or 32 bits per pixel, rows pitch bytes apart.
// It holds the only references to its palette and to the back buffer attached to it.
class CSurface {
public:
    // pitch 0 means width times the bytes per pixel.
    CSurface(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pitch = 0,
             uint32_t greenMask = 0);

    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }
    int32_t Pitch() const { return m_nPitch; }
    int32_t BitsPerPixel() const { return m_nBitsPerPixel; }
    uint32_t GreenMask() const { return m_nGreenMask; }
    uint8_t* Pixels() { return m_pixels.data(); }
    const uint8_t* Pixels() const { return m_pixels.data(); }

    const std::shared_ptr<CPalette>& Palette() const { return m_pPalette; }
    void SetPalette(std::shared_ptr<CPalette> palette) { m_pPalette = std::move(palette); }

    const std::shared_ptr<CSurface>& Attached() const { return m_pAttached; }
    void SetAttached(std::shared_ptr<CSurface> surface) { m_pAttached = std::move(surface); }

    bool IsClipped() const { return m_bClipped; }
    void SetClipped(bool clipped) { m_bClipped = clipped; }
    bool IsLocked() const { return m_bLocked; }
    void SetLocked(bool locked) { m_bLocked = locked; }
    bool IsLost() const { return m_bLost; }
    void SetLost(bool lost) { m_bLost = lost; }

    // Exchanges the pixel memory with another surface of the same size (a flip).
    void SwapPixels(CSurface& other) { m_pixels.swap(other.m_pixels); }

private:
    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nBitsPerPixel;
    int32_t m_nPitch;
    uint32_t m_nGreenMask;
    std::vector<uint8_t> m_pixels;
    std::shared_ptr<CPalette> m_pPalette;
    std::shared_ptr<CSurface> m_pAttached;
    bool m_bClipped = false;
    bool m_bLocked = false;
    bool m_bLost = false;
};
