/*
 * Draws a strip of second and half-second ticks for a given scale and length. paint() works on the
 * painter and size it is given, so the ruler can be shown as a widget through paintEvent or drawn
 * inside another widget without being shown itself.
 */
#include "app/screens/live_studio_workspace/studio_ruler_painter.h"

#include "app/widgets/desk/zq_text.h"

#include <QPainter>

#include <cmath>

StudioRulerPainter::StudioRulerPainter(const ZqColors& colors, QWidget* parent) : QWidget(parent), colors_(colors)
{
    setFixedHeight(22);
}

void StudioRulerPainter::setScale(double pixelsPerSecond, double seconds)
{
    if (pixelsPerSecond == pps_ && seconds == seconds_)
        return;
    pps_ = pixelsPerSecond;
    seconds_ = seconds;
    update();
}

void StudioRulerPainter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, size());
}

void StudioRulerPainter::paint(QPainter& p, QSizeF size) const
{
    p.fillRect(QRectF(QPointF(0, 0), size), ZqText::color(colors_.control));
    const QColor dim = ZqText::color(colors_.mutedInk);
    QFont f = p.font();
    f.setPointSizeF(10 * 0.75);
    p.setFont(f);
    const int every = pps_ >= 40 ? 1 : 2;
    const double bottom = size.height();
    const int last = static_cast<int>(std::ceil(seconds_));
    // The end is rounded up, so 5.2 seconds gives marks 0 to 6. At 30 pixels per second, second 3
    // stands at x = 90 with the 4 pixel tick and no label.
    for (int i = 0; i <= last; ++i) {
        const double x = i * pps_;
        const bool labelled = i % every == 0;
        p.setPen(QPen(dim, 1));
        p.drawLine(QPointF(x, bottom - (labelled ? 8 : 4)), QPointF(x, bottom));
        p.drawLine(QPointF(x + pps_ / 2, bottom - 3), QPointF(x + pps_ / 2, bottom));
        if (labelled)
            p.drawText(QPointF(x + 3, 1 + p.fontMetrics().ascent()), QStringLiteral("%1s").arg(i));
    }
}
