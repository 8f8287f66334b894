/*
 * Draws the ruler around a fixed point: playheadSec sits at playheadX and each other time is
 * placed by its distance from it, times pxPerSec. Paint fills the played band first and then walks
 * only the half seconds that can fall inside the area. pxPerSec must not be zero, as it is a
 * divisor.
 */
#include "app/screens/studio_editor/ruler_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>

#include "app/utils/tolerant_clamp.h"

namespace {

bool rulerNumberChanged(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

bool RulerPainter::shouldRepaint(const RulerPainter& previous) const
{
    return rulerNumberChanged(previous.playheadSec, playheadSec)
        || rulerNumberChanged(previous.durationSec, durationSec) || rulerNumberChanged(previous.pxPerSec, pxPerSec)
        || rulerNumberChanged(previous.playheadX, playheadX) || previous.color != color;
}

void RulerPainter::paint(QPainter& p, const QRectF& area) const
{
    const double w = area.width();
    // With the playhead at 3 s on x 200 and 63 px per second, second 5 lies at 200 + 2 * 63 = 326.
    const auto xOf = [&](double v) { return playheadX + (v - playheadSec) * pxPerSec; };
    p.save();
    p.translate(area.topLeft());
    const double from = tolerantClamp(xOf(0), 0.0, w);
    const double to = tolerantClamp(playheadX, 0.0, w);
    if (to > from)
        p.fillRect(QRectF(from, 0, to - from, area.height()), QColor::fromRgbF(1, 1, 1, 0.18f));
    const QPen halfPen(QColor::fromRgba(0x3DFFFFFFu), 1.0);
    const QPen wholePen(QColor::fromRgba(0x8AFFFFFFu), 1.5);
    // Size 9 of the default font in the UI's logical units: a pixel size, so the system's
    // text scale (Qt's point-to-pixel DPI factor) never enlarges it past the ruler.
    QFont font;
    font.setPixelSize(9);
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    const double last = playheadSec + (w - playheadX) / pxPerSec + 1;
    // Starting on a whole second puts the steps on whole and half seconds, and 0.5 adds up without
    // rounding drift. In the example above the left border is at -0.17 s, so the walk starts at
    // -1.
    for (double v = std::floor(playheadSec - playheadX / pxPerSec); v <= last; v += 0.5) {
        // The small allowance keeps the tick that falls right on the end of the clip.
        if (v < 0 || v > durationSec + 0.001)
            continue;
        const double x = xOf(v);
        if (x < -2 || x > w + 2)
            continue;
        if (std::abs(v - std::round(v)) < 0.001) {
            p.setPen(wholePen);
            p.drawLine(QPointF(x, 0), QPointF(x, 12));
            const QString label = QStringLiteral("%1s").arg(qint64(std::round(v)));
            p.setPen(QColor::fromRgba(0x8AFFFFFFu));
            // drawText takes the baseline, so adding the ascent puts the top of the text at 14,
            // just under the 12 px tick.
            p.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2, 14 + metrics.ascent()), label);
        } else {
            p.setPen(halfPen);
            p.drawLine(QPointF(x, 0), QPointF(x, 7));
        }
    }
    p.restore();
}
