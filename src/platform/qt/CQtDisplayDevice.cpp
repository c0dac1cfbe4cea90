#include "platform/qt/CQtDisplayDevice.h"

#include "app/CMainFrame.h"
#include "app/CNesView.h"
#include "platform/qt/CQtKeyFilter.h"
#include "platform/qt/CQtShell.h"

void CQtDisplayDevice::OnPresented(const CSurface& primary)
{
    CMainFrame* frame = m_shell.MainFrame();
    if (frame) {
        frame->KeyFilter()->EndFrame();
    }
    if (m_shell.OnFramePresented() && frame) {
        frame->View()->ShowFrame(primary);
    }
}

void CQtDisplayDevice::OnCooperativeLevel(bool fullScreen)
{
    if (CMainFrame* frame = m_shell.MainFrame()) {
        frame->RequestFullScreen(fullScreen);
    }
}
