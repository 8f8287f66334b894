/*
 * Turns a linear level into a bar fraction and draws that fraction as coloured zones.
 */
#include "app/widgets/desk/pc_meter_painter.h"

#include "app/utils/tolerant_clamp.h"

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include <algorithm>
#include <cmath>

double PcMeterPainter::fractionOf(double linear)
{
    // NaN and infinities count as silence, so they never reach the logarithm.
    const double v = std::isfinite(linear) ? tolerantClamp(linear, 0.0, 1.0) : 0.0;
    // 0.001 is exactly -60 dB, so the floor joins the curve without a jump. A level of 0.1 gives
    // -20 dB and the fraction 2/3.
    const double db = v > 0.001 ? 20.0 * std::log10(v) : -60.0;
    return tolerantClamp((db + 60.0) / 60.0, 0.0, 1.0);
}

void PcMeterPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(0, 0, w, h), QColor::fromRgba(background_));
    const double x = std::isfinite(level_) ? level_ * w : 0;
    auto seg = [&](double start, double end, unsigned argb) {
        const double stop = std::min(end, x);
        if (stop > start)
            painter.fillRect(QRectF(start, 0, stop - start, h), QColor::fromRgba(argb));
    };
    // On a 120 px bar at level 0.9, x is 108: low fills 0 to 80, amber 80 to 102, red 102 to 108.
    seg(0, kLowEnd * w, low_);
    seg(kLowEnd * w, kAmberEnd * w, kAmber);
    seg(kAmberEnd * w, w, kRed);
}

bool PcMeterPainter::shouldRepaint(const PcMeterPainter& old) const
{
    // Written as a negated equality so that a NaN level counts as changed.
    return !(level_ == old.level_) || background_ != old.background_ || low_ != old.low_;
}
