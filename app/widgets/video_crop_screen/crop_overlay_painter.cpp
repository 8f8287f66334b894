/*
 * Dims the area around a rectangle and edges it, with optional thirds lines and corner marks. The
 * painter's state is saved and restored, so the caller's pen and brush survive.
 */
#include "app/widgets/video_crop_screen/crop_overlay_painter.h"

#include <QPainter>
#include <QPainterPath>

void CropOverlayPainter::paint(QPainter& painter, const QSizeF& area, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // Under the odd-even rule the inner rectangle counts twice and becomes a hole, so a single
    // fill darkens just the surroundings.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(QPointF(0, 0), area));
    dim.addRect(rect);
    painter.fillPath(dim, QColor(0, 0, 0, 0x99));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(rect);
    if (withGuides_) {
        painter.setPen(QPen(QColor(255, 255, 255, 0x3D), 0.5));
        for (double f : {1.0 / 3.0, 2.0 / 3.0}) {
            const double x = rect.left() + rect.width() * f;
            const double y = rect.top() + rect.height() * f;
            painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
            painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
        }
        QPen corner(Qt::white, 3);
        corner.setCapStyle(Qt::RoundCap);
        painter.setPen(corner);
        constexpr double kMark = 16;
        const struct {
            QPointF at;
            double dx, dy;
        } corners[] = {{rect.topLeft(), 1, 1},
                       {rect.topRight(), -1, 1},
                       {rect.bottomLeft(), 1, -1},
                       {rect.bottomRight(), -1, -1}};
        // The signs in the table point the strokes inwards: at the top right, dx = -1 and dy = 1
        // run 16 left and 16 down.
        for (const auto& c : corners) {
            painter.drawLine(c.at, c.at + QPointF(kMark * c.dx, 0));
            painter.drawLine(c.at, c.at + QPointF(0, kMark * c.dy));
        }
    }
    painter.restore();
}
