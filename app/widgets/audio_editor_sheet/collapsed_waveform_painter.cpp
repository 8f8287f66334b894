/*
 * Draws one picture of the collapsed timeline from the values in its fields, which painting does
 * not change. paint lays the layers from back to front: grid, selection, bars, seams, cursor;
 * changing that order would let bars cover the cursor. Bars are placed by slot number and
 * everything else by time through xOf, and both agree because slotWidth spreads the whole duration
 * evenly over the peaks. Each layer leaves out what falls outside the view.
 */
#include "app/widgets/audio_editor_sheet/collapsed_waveform_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

#include "app/utils/tolerant_clamp.h"
#include "app/widgets/audio_editor_sheet/glow_cache.h"

namespace {

QColor waveformAlpha(const QColor& c, int alpha)
{
    QColor out = c;
    out.setAlpha(alpha);
    return out;
}

void fillWaveformPolygon(QPainter& p, std::initializer_list<QPointF> points, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// A blurred vertical line over the full height, centred on x.
void drawWaveformGlowLine(QPainter& p, double x, double h, const QColor& colour, double width, double sigma)
{
    // The glow image is stretched to the full height, so only its width matters for centring it on
    // x.
    const QImage& glow = GlowCache::verticalLine(colour, width, sigma);
    p.drawImage(QRectF(x - glow.width() / 2.0, 0, glow.width(), h), glow);
}

} // namespace

double CollapsedWaveformPainter::slotWidth() const
{
    // For example, 10 s at 50 px/s with 200 peaks gives 500 / 200 = 2.5 px per slot.
    return peaks.empty() ? 0 : duration * pixelsPerSecond / double(peaks.size());
}

std::pair<int, int> CollapsedWaveformPainter::visibleSlots() const
{
    const double w = slotWidth();
    const int n = int(peaks.size());
    if (!(w > 0))
        return {0, 0};
    // One spare slot on each side covers bars cut by the view's edge. With 2.5 px slots, scroll
    // 100 and a view of 300, the range is 39 to 161, limited to the peaks there are.
    const int first = std::max(0, int(std::floor(scrollOffset / w)) - 1);
    const int last = std::min(n, int(std::ceil((viewWidth + scrollOffset) / w)) + 1);
    return {first, last};
}

double CollapsedWaveformPainter::gridStep() const
{
    // The limits are exclusive: exactly 60 s still gets a line every 5 s.
    if (duration > 60)
        return 10;
    if (duration > 10)
        return 5;
    return 1;
}

bool CollapsedWaveformPainter::shouldRepaint(const CollapsedWaveformPainter& previous) const
{
    // The lists themselves are not compared; listsVersion stands for them, so it must change
    // whenever peaks or seams do.
    return cursor != previous.cursor || duration != previous.duration || pixelsPerSecond != previous.pixelsPerSecond
        || scrollOffset != previous.scrollOffset || viewWidth != previous.viewWidth
        || selectedStart != previous.selectedStart || selectedEnd != previous.selectedEnd
        || draggingCursor != previous.draggingCursor || listsVersion != previous.listsVersion;
}

void CollapsedWaveformPainter::paint(QPainter& p, const QSizeF& size) const
{
    if (peaks.empty() || !(duration > 0))
        return;
    const double w = size.width();
    const double h = size.height();
    // Saved and restored so that the pens, brushes and render hint set by the layers do not reach
    // the caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintGrid(p, w, h);
    paintSelection(p, w, h);
    paintBars(p, h);
    paintSeams(p, w, h);
    paintCursor(p, w, h);
    p.restore();
}

void CollapsedWaveformPainter::paintGrid(QPainter& p, double w, double h) const
{
    const double step = gridStep();
    p.setPen(QPen(QColor(255, 255, 255, 12), 0.5));
    for (int k = 0;; ++k) {
        const double t = k * step;
        if (t > duration)
            break;
        const double x = xOf(t);
        if (x >= -kGridMarginPx && x <= w + kGridMarginPx)
            p.drawLine(QPointF(x, 0), QPointF(x, h));
    }
}

void CollapsedWaveformPainter::paintSelection(QPainter& p, double w, double h) const
{
    if (!(selectedEnd > selectedStart))
        return;
    // Clamping to the view makes a selection scrolled fully out collapse to zero width, which the
    // check below drops. One that is partly visible gets its side line at the view's edge.
    const double x0 = tolerantClamp(xOf(selectedStart), 0.0, w);
    const double x1 = tolerantClamp(xOf(selectedEnd), 0.0, w);
    if (!(x0 < x1))
        return;
    p.fillRect(QRectF(x0, 0, x1 - x0, h), waveformAlpha(accentColor, 40));
    p.setPen(QPen(waveformAlpha(accentColor, 120), 2));
    p.drawLine(QPointF(x0, 0), QPointF(x1, 0));
    p.drawLine(QPointF(x0, h), QPointF(x1, h));
    p.setPen(QPen(waveformAlpha(accentColor, 80), 1.5));
    p.drawLine(QPointF(x0, 0), QPointF(x0, h));
    p.drawLine(QPointF(x1, 0), QPointF(x1, h));
}

void CollapsedWaveformPainter::paintBars(QPainter& p, double h) const
{
    const double w = slotWidth();
    if (!(w > 0))
        return;
    const int n = int(peaks.size());
    const double gap = w > 3 ? 0.8 : 0.4;
    // At 2.5 px per slot a bar is 2.1 wide. The floor of 0.8 keeps bars visible at low zoom, where
    // slots narrower than that make them overlap.
    const double barWidth = std::max(0.8, w - gap);
    const bool hasSelection = selectedEnd > selectedStart;
    // Rounding outward brightens slots that are only partly selected: 1.01 to 2.01 s at 50 px/s
    // with 2.5 px slots gives 20 to 41, the last one excluded.
    const int selFirst = hasSelection ? tolerantClamp(int(std::floor(selectedStart * pixelsPerSecond / w)), 0, n) : 0;
    const int selLast = hasSelection ? tolerantClamp(int(std::ceil(selectedEnd * pixelsPerSecond / w)), 0, n) : 0;
    const QColor bright = accentColor;
    const QColor dim = waveformAlpha(accentColor, 100);
    const auto [first, last] = visibleSlots();
    p.setPen(Qt::NoPen);
    for (int i = first; i < last; ++i) {
        const double cx = i * w - scrollOffset + w / 2;
        // Half the bar's height: at h = 100 a peak of 1 reaches 38 px each way, and silence still
        // shows as a bar 2 px high.
        const double a = std::max(1.0, kPeakHeightShare * h * peaks[size_t(i)]);
        p.setBrush(hasSelection && i >= selFirst && i < selLast ? bright : dim);
        p.drawRoundedRect(QRectF(cx - barWidth / 2, h / 2 - a, barWidth, 2 * a), 1, 1);
    }
}

void CollapsedWaveformPainter::paintSeams(QPainter& p, double w, double h) const
{
    const QColor red = QColor::fromRgba(kSeamRed);
    for (const double seam : seams) {
        const double x = xOf(seam);
        if (x < -kGridMarginPx || x > w + kGridMarginPx)
            continue;
        // The glow goes down first so that the sharp line and the diamonds at both ends stay crisp
        // on top of it.
        drawWaveformGlowLine(p, x, h, waveformAlpha(red, 35), 8, 4);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(x, 0), QPointF(x, h));
        fillWaveformPolygon(p, {{x, 0}, {x - 5, 6}, {x, 12}, {x + 5, 6}}, red);
        fillWaveformPolygon(p, {{x, h}, {x - 5, h - 6}, {x, h - 12}, {x + 5, h - 6}}, red);
    }
}

void CollapsedWaveformPainter::paintCursor(QPainter& p, double w, double h) const
{
    const double x = xOf(cursor);
    // The wider margin keeps the 6 px half-width of the end triangles visible while the cursor
    // line itself is just outside the view.
    if (x < -kCursorMarginPx || x > w + kCursorMarginPx)
        return;
    drawWaveformGlowLine(p, x, h, QColor(255, 255, 255, draggingCursor ? 60 : 40), 10, 5);
    p.setPen(QPen(Qt::white, draggingCursor ? 3 : 2.5));
    p.drawLine(QPointF(x, 0), QPointF(x, h));
    fillWaveformPolygon(p, {{x - 6, 0}, {x + 6, 0}, {x, 9}}, Qt::white);
    fillWaveformPolygon(p, {{x - 6, h}, {x + 6, h}, {x, h - 9}}, Qt::white);
    // The polygon helper left the painter without a pen, so these circles have no outline; drawing
    // them before it would give them the white line pen.
    p.setBrush(accentColor);
    const double r = draggingCursor ? 6 : 4.5;
    p.drawEllipse(QPointF(x, 6), r, r);
    p.drawEllipse(QPointF(x, h - 6), r, r);
}
