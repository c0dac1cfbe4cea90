#include "headless/CHeadlessDisplay.h"

#include "headless/CFrameClock.h"
#include "platform/CSurface.h"

void CHeadlessDisplay::OnPresented(const CSurface& primary)
{
    if (m_pDump) {
        for (int32_t y = 0; y < primary.Height(); ++y) {
            std::fwrite(primary.Pixels() + y * primary.Pitch(), 1,
                        static_cast<size_t>(primary.Width()) * primary.BitsPerPixel() / 8, m_pDump);
        }
    }
    m_clock.Tick();
}
