#include "qt/CNesView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "qt/CIdleHint.h"
#include "qt/CQtGlCanvas.h"

CNesView::CNesView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    if (CQtGlCanvas::IsAvailable()) {
        m_pCanvas = new CQtGlCanvas(m_frame, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_pCanvas);
    }
    m_pCornerText = new QLabel(this);
    m_pCornerText->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: rgba(0, 0, 0, 160); padding: 2px 6px; }"));
    m_pCornerText->hide();
}

void CNesView::SetCornerText(const QString& text)
{
    m_pCornerText->setText(text);
    m_pCornerText->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        m_pCornerText->adjustSize();
        PlaceCornerText();
        m_pCornerText->raise();
    }
}

void CNesView::PlaceCornerText()
{
    // The picture's rectangle is worked out in device pixels.
    constexpr int MARGIN = 8;
    const qreal ratio = devicePixelRatioF();
    const QSize area(qRound(width() * ratio), qRound(height() * ratio));
    const QPoint corner = m_frame.HasFrame() ? (QPointF(m_frame.TargetRect(area).topLeft()) / ratio).toPoint() : QPoint();
    m_pCornerText->move(corner + QPoint(MARGIN, MARGIN));
}

void CNesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceCornerText();
}

void CNesView::ShowFrame(const CSurface& primary)
{
    m_frame.Convert(primary);
    Refresh();
}

void CNesView::SetKeepAspect(bool keep)
{
    m_frame.SetKeepAspect(keep);
    PlaceCornerText();
    Refresh();
}

void CNesView::SetIntegerScaling(bool integer)
{
    m_frame.SetIntegerScaling(integer);
    Refresh();
}

void CNesView::SetPixelAspect(bool wide)
{
    m_frame.SetPixelAspect(wide);
    Refresh();
}

void CNesView::Refresh()
{
    if (m_pCanvas) {
        m_pCanvas->update();
    } else {
        update();
    }
}

void CNesView::paintEvent(QPaintEvent* /*event*/)
{
    if (m_pCanvas) {
        return;
    }
    QPainter painter(this);
    if (!m_frame.HasFrame()) {
        CIdleHint::Paint(painter, *this);
        return;
    }
    painter.fillRect(rect(), Qt::black);
    // The target is worked out in device pixels, so scaling stays sharp on high-DPI screens.
    const qreal ratio = devicePixelRatioF();
    const QSize area(qRound(width() * ratio), qRound(height() * ratio));
    const QRectF target = QRectF(m_frame.TargetRect(area));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(target.topLeft() / ratio, target.size() / ratio), m_frame.Image());
}
