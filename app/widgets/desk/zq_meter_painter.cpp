#include "app/widgets/desk/zq_meter_painter.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QSizeF>

#include <cmath>

int ZqMeterPainter::blockCount(double width)
{
    // The last block needs no gap after it.
    const double count = std::floor((width + (kPitch - kBlockW)) / kPitch);
    return count > 0 ? int(count) : 0;
}

void ZqMeterPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const int count = blockCount(size.width());
    if (count <= 0)
        return;
    const double lit = std::isfinite(level_) ? std::round(level_ * count) : 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        unsigned argb = colors_->control;   // the kit's track colour
        if (i < lit) {
            const double f = double(i) / count;
            argb = f >= 0.84 ? kRed : f >= 0.62 ? kAmber : colors_->green;
        }
        painter.setBrush(QColor::fromRgba(argb));
        painter.drawRoundedRect(QRectF(kPitch * i, 0, kBlockW, size.height()), 1.5, 1.5);
    }
    painter.restore();
}

bool ZqMeterPainter::shouldRepaint(const ZqMeterPainter& old) const
{
    // A level that is not a number never equals itself, so it always repaints.
    return !(level_ == old.level_) || colors_ != old.colors_;
}
