/*
 * Paints a reduced copy of the output and turns wheel and drag movement into scroll requests. The
 * owner pushes a Frame through show(); gestures only call the callback, so the picture moves when
 * the owner pushes a new scroll position. The frame's tiles are borrowed by pointer and must
 * outlive their use here.
 */
#include "app/screens/teleprompter_pc_screen/tp_mirror_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

TpMirrorView::TpMirrorView(std::function<void(double)> scrubBy, QWidget* parent)
    : QWidget(parent)
    , _scrubBy(std::move(scrubBy))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double TpMirrorView::aspect(double outW, double outH)
{
    const double ratio = outH < 1 ? 16.0 / 9.0 : outW / outH;
    return std::clamp(ratio, 0.5, 3.0);
}

void TpMirrorView::setAspect(double aspect)
{
    if (aspect == _aspect)
        return;
    _aspect = aspect;
    updateGeometry();
}

int TpMirrorView::heightForWidth(int w) const
{
    return int(w / _aspect);
}

void TpMirrorView::show(const Frame& frame)
{
    if (frame == _frame)
        return;
    _frame = frame;
    update();
}

void TpMirrorView::paintFrame(QPainter& canvas, QSizeF box, const Frame& frame)
{
    if (!frame.pics || frame.outputWidth <= 0)
        return;
    // A 480 px box for a 1920 px output gives 0.25, so scrollY 400 lifts the text by 100 px and a
    // 270 px high box asks for rows 400 to 1480.
    const double s = box.width() / frame.outputWidth;
    canvas.save();
    canvas.setClipRect(QRectF(QPointF(0, 0), box));
    canvas.translate((box.width() - frame.pics->width * s) / 2, -frame.scrollY * s);
    canvas.scale(s, s);
    frame.pics->paint(canvas, frame.scrollY, box.height() / s + frame.scrollY);
    canvas.restore();
    // Drawn after restore(), in box units, so its 1.5 thickness does not shrink with the scale.
    if (frame.cueFraction > 0)
        canvas.fillRect(QRectF(0, box.height() * frame.cueFraction, box.width(), 1.5), QColor::fromRgba(0x66FFFFFF));
}

void TpMirrorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath round;
    round.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(round, Qt::black);
    p.setClipPath(round);
    paintFrame(p, QSizeF(size()), _frame);
}

double TpMirrorView::_perPixel() const
{
    // Raster pixels per pixel of the box.
    return _frame.outputWidth > 0 && width() > 0 ? _frame.outputWidth / width() : 1;
}

// angleDelta counts eighths of a degree: a notch of -120 becomes 15 box pixels, or 60 raster
// pixels at a ratio of 4.
void TpMirrorView::wheelEvent(QWheelEvent* event)
{
    // Wheel down (negative delta) moves on through the script.
    _scrubBy(-event->angleDelta().y() / 8.0 * _perPixel());
    event->accept();
}

void TpMirrorView::mousePressEvent(QMouseEvent* event)
{
    _dragY = event->position().y();
}

void TpMirrorView::mouseMoveEvent(QMouseEvent* event)
{
    const double dy = event->position().y() - _dragY;
    // Moved along each time, so a call carries just the step since the last event.
    _dragY = event->position().y();
    // Dragging up moves the text up, as on a touch screen.
    _scrubBy(-dy * _perPixel());
}
