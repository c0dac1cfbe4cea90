#pragma once

class QPainter;
class QWidget;

// What the view shows while no cartridge has been opened: the window's own background and,
// in its middle, how to start a game.
class CIdleHint {
public:
    static constexpr const char* TEXT = "Open a cartridge with File > Open, or drop a .nes file or a .zip, .7z or .gz archive here";

    // Paints the hint over the whole of widget, in its palette's colours.
    static void Paint(QPainter& painter, const QWidget& widget);
};
