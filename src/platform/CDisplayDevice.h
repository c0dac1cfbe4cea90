#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/CPalette.h"
#include "platform/CSurface.h"
#include "platform/DisplayTypes.h"

// The steps of the display device, each of which can be made to fail.
enum class DisplayStep {
    Create,
    Open,
    SetCooperativeLevel,
    SetDisplayMode,
    CreatePrimarySurface,
    GetAttachedSurface,
    CreateClipper,
    CreateSurface,
    CreatePalette,
    GetPalette,
    GetSurfaceDesc,
    Lock,
    Present,
};

// The display device: presentation mode, surfaces in plain memory, colour fills, the keyed
// copy, palettes and presenting. Every step returns a status. The device itself is the
// headless backend; the Qt backend derives from it to show presented frames in its window,
// and tests derive from it to make chosen steps fail.
class CDisplayDevice {
public:
    virtual ~CDisplayDevice() = default;

    // Brings the driver up, then obtains the interface the display draws through.
    DisplayStatus Create();
    DisplayStatus Open();
    // Lets the driver go; surfaces made earlier stay valid memory.
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // Full screen: exclusive use of the display in the mode SetDisplayMode sets.
    // Otherwise the device shares the desktop and presents into the main window.
    DisplayStatus SetCooperativeLevel(bool fullScreen);
    DisplayStatus SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);
    bool IsFullScreen() const { return m_bFullScreen; }

    // The primary surface is what is shown: the display mode in full screen, with
    // backBufferCount attached back buffers to flip with; in windowed mode a 320 by 240
    // surface that the backend scales into the window's client area.
    DisplayStatus CreatePrimarySurface(int32_t backBufferCount, std::shared_ptr<CSurface>& surface);
    DisplayStatus GetAttachedSurface(CSurface& primary, std::shared_ptr<CSurface>& backBuffer);
    // Binds a clipper for the main window to the primary surface.
    DisplayStatus CreateClipper(CSurface& primary);
    // An off-screen 8-bit surface.
    DisplayStatus CreateSurface(int32_t width, int32_t height, std::shared_ptr<CSurface>& surface);

    DisplayStatus CreatePalette(const std::array<PaletteEntry, 256>& entries,
                                std::shared_ptr<CPalette>& palette);
    DisplayStatus SetPalette(CSurface& surface, std::shared_ptr<CPalette> palette);
    DisplayStatus GetPalette(const CSurface& surface, std::shared_ptr<CPalette>& palette);
    DisplayStatus GetSurfaceDesc(const CSurface& surface, SurfaceDesc& desc);

    DisplayStatus Lock(CSurface& surface, LockRecord& lock);
    DisplayStatus Unlock(CSurface& surface);
    // Every pixel of an 8-bit surface becomes value.
    DisplayStatus Fill(CSurface& surface, uint8_t value);
    // Copies srcRect of src to the top-left of dstRect in dst, unscaled, skipping source
    // pixels of value 0. A source rectangle outside src copies nothing.
    DisplayStatus BltKeyed(CSurface& dst, const Rect& dstRect, const CSurface& src, const Rect& srcRect);

    // Full screen: exchanges the primary surface with its attached back buffer.
    DisplayStatus Flip(CSurface& primary);
    // Windowed: copies src, scaled, into dstRect of the primary surface.
    DisplayStatus BltScaled(CSurface& primary, const Rect& dstRect, const CSurface& src);
    DisplayStatus Restore(CSurface& surface);
    // Presents a whole picture surface of any depth as it is (the accurate machine's picture),
    // in place of the primary surface; the backend scales it into the window or the screen.
    DisplayStatus Show(const CSurface& picture);

protected:
    // Fault injection: a non-zero status makes that step fail with it.
    virtual DisplayStatus Check(DisplayStep /*step*/) { return DISPLAY_OK; }
    // A frame has been presented on the primary surface.
    virtual void OnPresented(const CSurface& /*primary*/) {}
    // The presentation mode changed.
    virtual void OnCooperativeLevel(bool /*fullScreen*/) {}
    // A surface has been restored.
    virtual void OnRestored(const CSurface& /*surface*/) {}

private:
    bool m_bOpen = false;
    bool m_bFullScreen = false;
    int32_t m_nModeWidth = FRAME_WIDTH;
    int32_t m_nModeHeight = FRAME_HEIGHT;
    int32_t m_nModeBits = 8;
};
