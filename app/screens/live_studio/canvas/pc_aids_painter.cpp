/*
 * Draws the aids from fractions of the stage, so the same painter works at whatever size the
 * widget has. The layer uses shouldRepaint when it swaps painters and paintsNothing to skip an
 * empty paint.
 */
#include "app/screens/live_studio/canvas/pc_aids_painter.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>

PcAidsPainter::PcAidsPainter(bool showGrid, bool showSafe, std::vector<double> guideXs, std::vector<double> guideYs)
    : showGrid_(showGrid)
    , showSafe_(showSafe)
    , guideXs_(std::move(guideXs))
    , guideYs_(std::move(guideYs))
{
}

void PcAidsPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    // Without antialiasing, a line at a fractional position stays one crisp pixel instead of
    // blurring over two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const auto pen = [&](QRgb argb) {
        QPen p(QColor::fromRgba(argb));
        p.setWidthF(1.0);
        // A cosmetic pen keeps its width under a scaling transform.
        p.setCosmetic(true);
        painter.setPen(p);
    };
    if (showGrid_) {
        pen(0x55FFFFFF);
        for (double f : {1.0 / 3, 2.0 / 3}) {
            painter.drawLine(QLineF(w * f, 0, w * f, h));
            painter.drawLine(QLineF(0, h * f, w, h * f));
        }
        pen(0x33FFFFFF);
        painter.drawLine(QLineF(w / 2, 0, w / 2, h));
        painter.drawLine(QLineF(0, h / 2, w, h / 2));
    }
    if (showSafe_) {
        pen(0x88FFD54F);
        // On a 1000 × 500 stage, 0.05 gives a frame at (50, 25) of 900 × 450, and 0.1 one at (100,
        // 50) of 800 × 400.
        for (double v : {0.05, 0.1})
            painter.drawRect(QRectF(w * v, h * v, w * (1 - 2 * v), h * (1 - 2 * v)));
    }
    if (!guideXs_.empty() || !guideYs_.empty()) {
        pen(0xFFFF4081);
        // Guides are fractions too: 0.25 on a stage 800 wide draws at x = 200.
        for (double x : guideXs_)
            painter.drawLine(QLineF(x * w, 0, x * w, h));
        for (double y : guideYs_)
            painter.drawLine(QLineF(0, y * h, w, y * h));
    }
    painter.restore();
}

bool PcAidsPainter::shouldRepaint(const PcAidsPainter& previous) const
{
    // The lists compare by value: equal lines paint the same picture.
    return showGrid_ != previous.showGrid_ || showSafe_ != previous.showSafe_ || guideXs_ != previous.guideXs_
           || guideYs_ != previous.guideYs_;
}

bool PcAidsPainter::paintsNothing() const
{
    return !showGrid_ && !showSafe_ && guideXs_.empty() && guideYs_.empty();
}
