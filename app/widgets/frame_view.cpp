/*
 * Keeps the latest image and paints it centred over black.
 */
#include "app/widgets/frame_view.h"

#include <QPaintEvent>
#include <QPainter>

void FrameView::setFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void FrameView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    // A 1920x1080 frame in an 800x800 view becomes 800x450, drawn from y 175.
    const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, frame_);
}

