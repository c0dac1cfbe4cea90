#include "qt/CQtDisplayDevice.h"

void CQtDisplayDevice::OnPresented(const CSurface& primary)
{
    const bool shown = m_pace();
    if (m_onPresented) {
        m_onPresented(primary, shown);
    }
}

void CQtDisplayDevice::OnCooperativeLevel(bool fullScreen)
{
    if (m_onMode) {
        m_onMode(fullScreen);
    }
}
