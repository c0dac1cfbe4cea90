#pragma once
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QSize>

class CQtFrameImage;

// Shows the frame image through the GPU: the image is uploaded as a texture of its size (the
// classic 320 by 240, or the accurate machine's 256 by 240) and drawn with nearest filtering
// into the target rectangle in device pixels, so the picture stays sharp at any scale. Buffers swap with the display's refresh (no tearing).
class CQtGlCanvas : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    CQtGlCanvas(const CQtFrameImage& frame, QWidget* parent);
    ~CQtGlCanvas() override;

    // True when an OpenGL context on graphics hardware can be made on this platform.
    static bool IsAvailable();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void ReleaseResources();

    const CQtFrameImage& m_frame;
    QOpenGLShaderProgram m_program;
    QOpenGLBuffer m_quad;
    GLuint m_nTexture = 0;
    // The size the texture was allocated with; empty until the first frame.
    QSize m_textureSize;
};
