#include "qt/CQtFrameImage.h"

#include <algorithm>
#include <cstring>

#include "platform/CPalette.h"
#include "platform/CSurface.h"

CQtFrameImage::CQtFrameImage() : m_image(FRAME_WIDTH, FRAME_HEIGHT, QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
    m_colours.fill(qRgb(0, 0, 0));
}

void CQtFrameImage::Convert(const CSurface& surface)
{
    const int depth = surface.BitsPerPixel();
    if (depth != 8 && depth != 32) {
        return;
    }
    if (depth == 8 && surface.Palette() && surface.Palette() != m_pPalette) {
        UpdateColours(surface.Palette());
    }
    // The classic frame is 320 by 240 with its border; the accurate machine's picture is
    // shown at its own size.
    const QSize size = depth == 8 ? QSize(FRAME_WIDTH, FRAME_HEIGHT) : QSize(surface.Width(), surface.Height());
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(Qt::black);
    }
    const int width = std::min(surface.Width(), size.width());
    const int height = std::min(surface.Height(), size.height());
    uint8_t* bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = surface.Pixels() + static_cast<ptrdiff_t>(y) * surface.Pitch();
        auto* to = reinterpret_cast<uint32_t*>(bits + y * stride);
        if (depth == 8) {
            for (int x = 0; x < width; ++x) {
                to[x] = m_colours[from[x]];
            }
        } else {
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
            for (int x = 0; x < width; ++x) {
                to[x] |= 0xFF000000u;
            }
        }
    }
    m_bHasFrame = true;
}

void CQtFrameImage::UpdateColours(const std::shared_ptr<CPalette>& palette)
{
    m_pPalette = palette;
    const auto& entries = palette->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        m_colours[i] = qRgb(entries[i].red, entries[i].green, entries[i].blue);
    }
}

QRect CQtFrameImage::TargetRect(const QSize& area) const
{
    // A frame pixel's width over its height.
    const int aspectWidth = m_bPixelAspect ? 8 : 1;
    const int aspectHeight = m_bPixelAspect ? 7 : 1;
    const int frameWidth = m_image.width();
    const int frameHeight = m_image.height();
    const int scale = std::min(area.width() * aspectHeight / (frameWidth * aspectWidth), area.height() / frameHeight);
    QSize size;
    if (m_bIntegerScaling && scale >= 1) {
        size = QSize((frameWidth * aspectWidth * scale + aspectHeight / 2) / aspectHeight, frameHeight * scale);
    } else if (m_bKeepAspect || m_bPixelAspect || m_bIntegerScaling) {
        size = QSize(frameWidth * aspectWidth, frameHeight * aspectHeight).scaled(area, Qt::KeepAspectRatio);
    } else {
        return QRect(QPoint(0, 0), area);
    }
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}
