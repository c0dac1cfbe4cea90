#pragma once
#include <QRect>

class QWidget;

// What the shell needs of the main window: a parent for its boxes, the window's rectangle,
// and its share of each event pump.
class IMainWindow {
public:
    virtual QWidget& Widget() = 0;
    // The frame rectangle the window has, or returns to, outside full screen.
    virtual QRect WindowRect() = 0;
    virtual void SetWindowRect(const QRect& rect) = 0;
    // Before events are taken: the window follows the display's mode.
    virtual void ApplyDisplayMode() = 0;
    // After events were taken while a game runs: the input devices are read.
    virtual void AfterEvents() = 0;

protected:
    ~IMainWindow() = default;
};
