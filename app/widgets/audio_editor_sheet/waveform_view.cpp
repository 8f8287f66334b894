/*
 * Paints the waveform and sorts mouse input into taps and drags. A press arms the view, enough
 * sideways movement makes it a drag, and the release reports either the drag's end or a tap, not
 * both. Scrolling and zooming are only reported through callbacks; the picture changes when
 * setPainter() brings a new painter.
 */
#include "app/widgets/audio_editor_sheet/waveform_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

WaveformView::WaveformView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WaveformView::setPainter(CollapsedWaveformPainter painter)
{
    // The comparison needs the old painter, so it must come before the move.
    const bool again = painter.shouldRepaint(painter_);
    painter_ = std::move(painter);
    if (again)
        update();
}

void WaveformView::paintEvent(QPaintEvent*)
{
    ++repaints_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(0x1C, 0x1F, 0x26));
    painter_.paint(p, QSizeF(size()));
}

void WaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (gestures_.laidOut)
        gestures_.laidOut(width());
}

void WaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position();
}

void WaveformView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    const QPointF pos = event->position();
    if (!dragging_) {
        // Only sideways distance counts: 3 pixels is still a tap, 4 starts a drag, and vertical
        // movement alone never does.
        if (std::abs(pos.x() - pressPos_.x()) < kDragSlopPx)
            return;
        dragging_ = true;
        // The drag starts from where the button went down, not from where the threshold was
        // crossed; the current position follows at once as the first update.
        if (gestures_.dragStart)
            gestures_.dragStart(pressPos_.x(), pressPos_.y());
    }
    if (gestures_.dragUpdate)
        gestures_.dragUpdate(pos.x());
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        if (gestures_.dragEnd)
            gestures_.dragEnd();
    } else if (gestures_.tapUp) {
        gestures_.tapUp(event->position().x(), event->position().y());
    }
}

void WaveformView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    if (steps == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        // The factors are inverses (1.25 * 0.8 = 1), so one step in and one step out restore the
        // zoom.
        if (gestures_.zoomBy)
            gestures_.zoomBy(steps > 0 ? 1.25 : 0.8);
    } else if (gestures_.scrollBy) {
        // A usual wheel notch is 120 units, so turning it towards the user (-120) scrolls by +60
        // pixels.
        gestures_.scrollBy(-steps / 2.0);
    }
    event->accept();
}
