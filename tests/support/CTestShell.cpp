#include "support/CTestShell.h"

void CTestShell::ShowMessage(std::string_view text)
{
    m_messages.emplace_back(text);
}

void CTestShell::ShowFailure(std::string_view text)
{
    m_failures.emplace_back(text);
}

bool CTestShell::ChooseRomFile(std::string& path)
{
    ++m_nChooserCount;
    if (m_romPath.empty()) {
        return false;
    }
    path = m_romPath;
    return true;
}

void CTestShell::SetWindowRect(const Rect& rect)
{
    m_windowRectsSet.push_back(rect);
    m_rcWindow = rect;
}

void CTestShell::DestroyMainWindow()
{
    ++m_nDestroyCount;
    m_bHasMainWindow = false;
    PostQuit(0);
}

void CTestShell::PostQuit(int code)
{
    m_quit.Post(code);
}

bool CTestShell::TakeEvents(bool wait, int& code)
{
    ++m_nTakeEventsCount;
    if (wait) {
        ++m_nWaitCount;
    }
    if (m_eventHandler && !m_quit.IsPosted()) {
        m_eventHandler();
    }
    return !m_quit.Take(code);
}
