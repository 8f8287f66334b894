#include "app/widgets/browse_icons.h"

#include "app/widgets/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace BrowseIcons {

namespace {
using IconCanvas::paint;

QPainterPath heartPath()
{
    QPainterPath path;
    path.moveTo(12, 21);
    path.cubicTo(4, 15, 2, 11.5, 2, 8.5);
    path.cubicTo(2, 5.5, 4.3, 3.5, 7, 3.5);
    path.cubicTo(9, 3.5, 11, 4.8, 12, 6.5);
    path.cubicTo(13, 4.8, 15, 3.5, 17, 3.5);
    path.cubicTo(19.7, 3.5, 22, 5.5, 22, 8.5);
    path.cubicTo(22, 11.5, 20, 15, 12, 21);
    return path;
}

QPen line(const QColor& c, qreal w = 2.2)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

QPixmap heart(int size, const QColor& colour, bool filled)
{
    return paint(size, [&](QPainter& p) {
        if (filled)
            p.fillPath(heartPath(), colour);
        else
            p.strokePath(heartPath(), line(colour, 2));
    });
}

QPixmap heartBroken(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.strokePath(heartPath(), line(colour, 1.8));
        QPainterPath crack;
        crack.moveTo(12, 6.5);
        crack.lineTo(10, 11);
        crack.lineTo(13.5, 13);
        crack.lineTo(11.5, 18);
        p.strokePath(crack, line(colour, 1.8));
    });
}

QPixmap dashboard(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(3, 3, 8, 10), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 3, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 15, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 11, 8, 10), 1.5, 1.5);
    });
}

QPixmap category(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        QPolygonF tri({QPointF(12, 2.5), QPointF(17.5, 11), QPointF(6.5, 11)});
        p.drawPolygon(tri);
        p.drawEllipse(QRectF(13.5, 13.5, 8, 8));
        p.drawRect(QRectF(3, 13.5, 8, 8));
    });
}

QPixmap chevron(int size, const QColor& colour, bool right)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(line(colour, 2.6));
        if (right)
            p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        else
            p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
    });
}

QPixmap plus(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(line(colour, 2.6));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    });
}

QPixmap check(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(line(colour, 2.6));
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
    });
}

QPixmap lock(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(line(colour, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7.5, 3.5, 9, 10), 0, 180 * 16);
        p.drawLine(QPointF(7.5, 8.5), QPointF(7.5, 10.5));
        p.drawLine(QPointF(16.5, 8.5), QPointF(16.5, 10.5));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
    });
}

QPixmap brokenImage(int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) {
        p.setPen(line(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(3, 3), QPointF(21, 3), QPointF(21, 10)}));
        p.drawPolyline(QPolygonF({QPointF(21, 14), QPointF(21, 21), QPointF(3, 21), QPointF(3, 16)}));
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(8, 9), QPointF(12, 14), QPointF(16, 10), QPointF(21, 10)}));
        p.drawPolyline(QPolygonF({QPointF(3, 16), QPointF(8, 13), QPointF(12, 18), QPointF(16, 14), QPointF(21, 14)}));
    });
}

} // namespace BrowseIcons
