#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CQuitMessage.h"
#include "platform/IShell.h"

// A shell for tests: records every message and failure box, every window placement and the
// destruction of the main window; quits like the real event queue does.
class CTestShell : public IShell {
public:
    void ShowMessage(std::string_view text) override;
    void ShowFailure(std::string_view text) override;
    bool ChooseRomFile(std::string& path) override;
    bool HasMainWindow() const override { return m_bHasMainWindow; }
    Rect GetWindowRect() const override { return m_rcWindow; }
    void SetWindowRect(const Rect& rect) override;
    void DestroyMainWindow() override;
    void PostQuit(int code) override;
    // Runs the event handler, if any, then returns false with the quit code once quit was
    // posted. Never blocks, also when asked to wait.
    bool TakeEvents(bool wait, int& code) override;

    // Set-up.
    // The path the file chooser returns; an empty path cancels the chooser.
    void SetRomPath(std::string path) { m_romPath = std::move(path); }
    // Moves the main window as the user would (not recorded as a SetWindowRect call).
    void MoveWindow(const Rect& rect) { m_rcWindow = rect; }
    void SetHasMainWindow(bool hasMainWindow) { m_bHasMainWindow = hasMainWindow; }
    // Called at every TakeEvents, standing in for the events a user would cause.
    void SetEventHandler(std::function<void()> handler) { m_eventHandler = std::move(handler); }

    // Records.
    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<std::string>& Failures() const { return m_failures; }
    const std::vector<Rect>& WindowRectsSet() const { return m_windowRectsSet; }
    int DestroyCount() const { return m_nDestroyCount; }
    int ChooserCount() const { return m_nChooserCount; }
    int TakeEventsCount() const { return m_nTakeEventsCount; }
    int WaitCount() const { return m_nWaitCount; }
    bool IsQuitPosted() const { return m_quit.IsPosted(); }
    int QuitCode() const { return m_quit.Code(); }

private:
    std::vector<std::string> m_messages;
    std::vector<std::string> m_failures;
    std::vector<Rect> m_windowRectsSet;
    std::string m_romPath;
    std::function<void()> m_eventHandler;
    Rect m_rcWindow{100, 80, 740, 560};
    bool m_bHasMainWindow = true;
    CQuitMessage m_quit;
    int m_nDestroyCount = 0;
    int m_nChooserCount = 0;
    int m_nTakeEventsCount = 0;
    int m_nWaitCount = 0;
};
