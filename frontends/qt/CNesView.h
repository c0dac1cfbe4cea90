#pragma once
#include <QWidget>

#include "qt/CQtFrameImage.h"

class CQtGlCanvas;
class CSurface;
class QLabel;

// The frame's only child: shows each presented frame, scaled with nearest-neighbour
// sampling over the whole client area in a window, or over the screen with its shape kept
// in full screen; integer scaling and the 8:7 pixel aspect change that (CQtFrameImage). The GPU scales where an OpenGL context on graphics hardware can be had;
// elsewhere the view paints the image itself.
class CNesView : public QWidget {
    Q_OBJECT
public:
    explicit CNesView(QWidget* parent = nullptr);

    // Converts a presented primary surface and schedules its display.
    void ShowFrame(const CSurface& primary);
    void SetKeepAspect(bool keep);
    // The display scaling the user chose (View menu).
    void SetIntegerScaling(bool integer);
    void SetPixelAspect(bool wide);
    // A short text over the picture's top left corner; empty for none.
    void SetCornerText(const QString& text);

    const CQtFrameImage& Frame() const { return m_frame; }
    bool UsesOpenGL() const { return m_pCanvas != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh();
    // The corner text follows the picture wherever the scaling puts it.
    void PlaceCornerText();

    CQtFrameImage m_frame;
    CQtGlCanvas* m_pCanvas = nullptr;
    QLabel* m_pCornerText = nullptr;
};
