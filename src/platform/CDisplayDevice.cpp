#include "platform/CDisplayDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool IsEightBit(const CSurface& surface)
{
    return surface.BitsPerPixel() == 8;
}

// True when rect is non-empty and lies inside a width by height surface.
bool RectInside(const Rect& rect, int32_t width, int32_t height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= width && rect.bottom <= height;
}

}  // namespace

DisplayStatus CDisplayDevice::Create()
{
    return Check(DisplayStep::Create);
}

DisplayStatus CDisplayDevice::Open()
{
    if (DisplayStatus status = Check(DisplayStep::Open)) {
        return status;
    }
    m_bOpen = true;
    return DISPLAY_OK;
}

void CDisplayDevice::Close()
{
    m_bOpen = false;
}

DisplayStatus CDisplayDevice::SetCooperativeLevel(bool fullScreen)
{
    if (DisplayStatus status = Check(DisplayStep::SetCooperativeLevel)) {
        return status;
    }
    m_bFullScreen = fullScreen;
    OnCooperativeLevel(fullScreen);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (DisplayStatus status = Check(DisplayStep::SetDisplayMode)) {
        return status;
    }
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) {
        return DISPLAY_ERR_GENERIC;
    }
    m_nModeWidth = width;
    m_nModeHeight = height;
    m_nModeBits = bitsPerPixel;
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::CreatePrimarySurface(int32_t backBufferCount, std::shared_ptr<CSurface>& surface)
{
    if (DisplayStatus status = Check(DisplayStep::CreatePrimarySurface)) {
        return status;
    }
    // Flipping needs exclusive full-screen use and at least one back buffer.
    if (m_bFullScreen ? backBufferCount < 1 : backBufferCount != 0) {
        return DISPLAY_ERR_GENERIC;
    }
    if (!m_bFullScreen) {
        surface = std::make_shared<CSurface>(FRAME_WIDTH, FRAME_HEIGHT, 8);
        return DISPLAY_OK;
    }
    surface = std::make_shared<CSurface>(m_nModeWidth, m_nModeHeight, m_nModeBits);
    CSurface* last = surface.get();
    for (int32_t i = 0; i < backBufferCount; ++i) {
        last->SetAttached(std::make_shared<CSurface>(m_nModeWidth, m_nModeHeight, m_nModeBits));
        last = last->Attached().get();
    }
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::GetAttachedSurface(CSurface& primary, std::shared_ptr<CSurface>& backBuffer)
{
    if (DisplayStatus status = Check(DisplayStep::GetAttachedSurface)) {
        return status;
    }
    if (!primary.Attached()) {
        return DISPLAY_ERR_GENERIC;
    }
    backBuffer = primary.Attached();
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::CreateClipper(CSurface& primary)
{
    if (DisplayStatus status = Check(DisplayStep::CreateClipper)) {
        return status;
    }
    primary.SetClipped(true);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::CreateSurface(int32_t width, int32_t height, std::shared_ptr<CSurface>& surface)
{
    if (DisplayStatus status = Check(DisplayStep::CreateSurface)) {
        return status;
    }
    if (width <= 0 || height <= 0) {
        return DISPLAY_ERR_GENERIC;
    }
    surface = std::make_shared<CSurface>(width, height, 8);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::CreatePalette(const std::array<PaletteEntry, 256>& entries,
                                            std::shared_ptr<CPalette>& palette)
{
    if (DisplayStatus status = Check(DisplayStep::CreatePalette)) {
        return status;
    }
    palette = std::make_shared<CPalette>(entries);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::SetPalette(CSurface& surface, std::shared_ptr<CPalette> palette)
{
    surface.SetPalette(std::move(palette));
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::GetPalette(const CSurface& surface, std::shared_ptr<CPalette>& palette)
{
    if (DisplayStatus status = Check(DisplayStep::GetPalette)) {
        return status;
    }
    if (!surface.Palette()) {
        return DISPLAY_ERR_GENERIC;
    }
    palette = surface.Palette();
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::GetSurfaceDesc(const CSurface& surface, SurfaceDesc& desc)
{
    if (DisplayStatus status = Check(DisplayStep::GetSurfaceDesc)) {
        return status;
    }
    desc.width = surface.Width();
    desc.height = surface.Height();
    desc.pitch = surface.Pitch();
    desc.bitsPerPixel = surface.BitsPerPixel();
    desc.greenMask = surface.GreenMask();
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::Lock(CSurface& surface, LockRecord& lock)
{
    if (DisplayStatus status = Check(DisplayStep::Lock)) {
        return status;
    }
    if (surface.IsLost()) {
        return DISPLAY_ERR_SURFACELOST;
    }
    surface.SetLocked(true);
    lock.pitch = surface.Pitch();
    lock.address = surface.Pixels();
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::Unlock(CSurface& surface)
{
    surface.SetLocked(false);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::Fill(CSurface& surface, uint8_t value)
{
    if (!IsEightBit(surface)) {
        return DISPLAY_ERR_GENERIC;
    }
    uint8_t* row = surface.Pixels();
    const size_t width = static_cast<size_t>(surface.Width());
    if (surface.Pitch() == surface.Width()) {
        std::memset(row, value, width * static_cast<size_t>(surface.Height()));
        return DISPLAY_OK;
    }
    for (int32_t y = 0; y < surface.Height(); ++y, row += surface.Pitch()) {
        std::memset(row, value, width);
    }
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::BltKeyed(CSurface& dst, const Rect& dstRect, const CSurface& src, const Rect& srcRect)
{
    if (!IsEightBit(dst) || !IsEightBit(src) || !RectInside(srcRect, src.Width(), src.Height())) {
        return DISPLAY_ERR_GENERIC;
    }
    const int32_t width = srcRect.right - srcRect.left;
    const int32_t height = srcRect.bottom - srcRect.top;
    const Rect placed{dstRect.left, dstRect.top, dstRect.left + width, dstRect.top + height};
    if (!RectInside(placed, dst.Width(), dst.Height())) {
        return DISPLAY_ERR_GENERIC;
    }
    const uint8_t* from = src.Pixels() + srcRect.top * src.Pitch() + srcRect.left;
    uint8_t* to = dst.Pixels() + placed.top * dst.Pitch() + placed.left;
    for (int32_t y = 0; y < height; ++y, from += src.Pitch(), to += dst.Pitch()) {
        for (int32_t x = 0; x < width; ++x) {
            to[x] = from[x] ? from[x] : to[x];
        }
    }
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::Flip(CSurface& primary)
{
    if (DisplayStatus status = Check(DisplayStep::Present)) {
        return status;
    }
    if (primary.IsLost()) {
        return DISPLAY_ERR_SURFACELOST;
    }
    if (!primary.Attached()) {
        return DISPLAY_ERR_GENERIC;
    }
    // Rotates the chain: the primary shows the first back buffer, each back buffer takes the
    // next one's pixels and the last takes what the primary showed.
    CSurface* front = &primary;
    for (CSurface* back = primary.Attached().get(); back; back = back->Attached().get()) {
        if (back->Pitch() != front->Pitch() || back->Height() != front->Height()) {
            return DISPLAY_ERR_GENERIC;
        }
        front->SwapPixels(*back);
        front = back;
    }
    OnPresented(primary);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::BltScaled(CSurface& primary, const Rect& dstRect, const CSurface& src)
{
    if (DisplayStatus status = Check(DisplayStep::Present)) {
        return status;
    }
    if (primary.IsLost()) {
        return DISPLAY_ERR_SURFACELOST;
    }
    const int64_t dstWidth = dstRect.right - dstRect.left;
    const int64_t dstHeight = dstRect.bottom - dstRect.top;
    if (!IsEightBit(primary) || !IsEightBit(src) || dstWidth <= 0 || dstHeight <= 0) {
        return DISPLAY_ERR_GENERIC;
    }
    // Nearest-neighbour scaling, clipped to the primary surface.
    const int32_t left = std::max(dstRect.left, 0);
    const int32_t right = std::min(dstRect.right, primary.Width());
    const int32_t top = std::max(dstRect.top, 0);
    const int32_t bottom = std::min(dstRect.bottom, primary.Height());
    for (int32_t y = top; y < bottom; ++y) {
        const int64_t srcY = (y - dstRect.top) * int64_t{src.Height()} / dstHeight;
        const uint8_t* from = src.Pixels() + srcY * src.Pitch();
        uint8_t* to = primary.Pixels() + int64_t{y} * primary.Pitch();
        if (dstWidth == src.Width()) {
            if (left < right) {
                std::memcpy(to + left, from + (left - dstRect.left), static_cast<size_t>(right - left));
            }
            continue;
        }
        for (int32_t x = left; x < right; ++x) {
            to[x] = from[(x - dstRect.left) * int64_t{src.Width()} / dstWidth];
        }
    }
    OnPresented(primary);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::Restore(CSurface& surface)
{
    surface.SetLost(false);
    OnRestored(surface);
    return DISPLAY_OK;
}

DisplayStatus CDisplayDevice::Show(const CSurface& picture)
{
    if (DisplayStatus status = Check(DisplayStep::Present)) {
        return status;
    }
    OnPresented(picture);
    return DISPLAY_OK;
}
