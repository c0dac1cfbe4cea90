#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/DisplayTypes.h"

class CPalette;
class CSurface;

// The presented frame as a small 32-bit image: each present converts the classic machine's
// 320 by 240 primary surface through its palette once, or takes the accurate machine's 32-bit
// picture at its own size, so the view only has to scale a small true-colour image.
class CQtFrameImage {
public:
    CQtFrameImage();

    // Converts an 8-bit surface through its palette (a surface without a palette is shown
    // with the colours of the last palette seen), or copies a 32-bit one.
    void Convert(const CSurface& surface);

    const QImage& Image() const { return m_image; }
    // False until the first frame: the view then shows its plain background.
    bool HasFrame() const { return m_bHasFrame; }

    // Full screen keeps the frame's shape; the window stretches it over the client area.
    bool KeepsAspect() const { return m_bKeepAspect; }
    void SetKeepAspect(bool keep) { m_bKeepAspect = keep; }
    // Integer scaling shows every frame pixel as the same whole number of rows (and, with
    // square pixels, columns).
    void SetIntegerScaling(bool integer) { m_bIntegerScaling = integer; }
    // The 8:7 pixel aspect shows each pixel 8/7 as wide as high, as a television did; the
    // frame then keeps that shape in the window too.
    void SetPixelAspect(bool wide) { m_bPixelAspect = wide; }
    // Where the frame goes in an area of the given size, in device pixels: all of it while
    // the window stretches it; else the largest centred rectangle of the frame's shape, or
    // with integer scaling the largest whole multiple that fits (the fitted shape where not
    // even one does).
    QRect TargetRect(const QSize& area) const;

private:
    void UpdateColours(const std::shared_ptr<CPalette>& palette);

    QImage m_image;
    std::shared_ptr<CPalette> m_pPalette;
    std::array<uint32_t, 256> m_colours{};
    bool m_bHasFrame = false;
    bool m_bKeepAspect = false;
    bool m_bIntegerScaling = false;
    bool m_bPixelAspect = false;
};
