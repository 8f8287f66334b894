#include "app/screens/studio_editor/ruler_painter.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <cmath>

#include "app/utils/tolerant_clamp.h"

void RulerPainter::paint(QPainter& p, const QRectF& area) const
{
    const double w = area.width();
    const auto xOf = [&](double v) { return (v - playheadSec) * pxPerSec + playheadX; };
    p.save();
    p.translate(area.topLeft());
    const double from = tolerantClamp(xOf(0), 0.0, w);
    const double to = tolerantClamp(playheadX, 0.0, w);
    if (to > from)
        p.fillRect(QRectF(from, 0, to - from, area.height()), QColor(255, 255, 255, int(255 * 0.18)));
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    const double first = std::floor(playheadSec - playheadX / pxPerSec);
    const double last = (w - playheadX) / pxPerSec + playheadSec + 1;
    for (double v = std::floor(first * 2) / 2; v <= last; v += 0.5) {
        if (v < 0 || v > durationSec + 0.001)
            continue;
        const double x = xOf(v);
        if (x < -2 || x > w + 2)
            continue;
        if (std::abs(v - std::round(v)) < 0.001) {
            p.setPen(QPen(QColor(255, 255, 255, int(255 * 0.54)), 1.5));
            p.drawLine(QPointF(x, 0), QPointF(x, 12));
            const QString label = QStringLiteral("%1s").arg(qRound(v));
            p.drawText(QRectF(x - 20, 14, 40, 12), Qt::AlignHCenter | Qt::AlignTop, label);
        } else {
            p.setPen(QPen(QColor(255, 255, 255, int(255 * 0.24)), 1));
            p.drawLine(QPointF(x, 0), QPointF(x, 7));
        }
    }
    p.restore();
}
