#include "app/screens/template_editor_screen/editor_icons.h"

#include <QPainter>
#include <QPainterPath>

#include "app/widgets/icon_canvas.h"

namespace EditorIcons {

namespace {

// Every icon is drawn on a 24 x 24 grid and scaled.
void draw(QPainter& p, Kind kind, const QColor& c)
{
    const QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::textFields:
        p.drawLine(QPointF(4, 5), QPointF(15, 5));
        p.drawLine(QPointF(9.5, 5), QPointF(9.5, 19));
        p.drawLine(QPointF(13, 11), QPointF(20, 11));
        p.drawLine(QPointF(16.5, 11), QPointF(16.5, 19));
        break;
    case Kind::videoCamera:
        p.drawRoundedRect(QRectF(3, 7, 12, 10), 2, 2);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(16, 10.5), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(16, 13.5)}));
        break;
    case Kind::stickyNote: {
        QPainterPath path;
        path.moveTo(4, 4);
        path.lineTo(20, 4);
        path.lineTo(20, 14);
        path.lineTo(14, 20);
        path.lineTo(4, 20);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(14, 20), QPointF(14, 14));
        p.drawLine(QPointF(14, 14), QPointF(20, 14));
        break;
    }
    case Kind::copy:
        p.drawRoundedRect(QRectF(8, 7, 11, 13), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 4), QPointF(15, 4)}));
        break;
    case Kind::deleteOutline:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(9, 6), QPointF(10, 3));
        p.drawLine(QPointF(10, 3), QPointF(14, 3));
        p.drawLine(QPointF(14, 3), QPointF(15, 6));
        p.drawRect(QRectF(6, 6, 12, 15));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case Kind::photoCamera:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawLine(QPointF(8, 7), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(16, 7));
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case Kind::dashboard:
        p.setBrush(c);
        p.drawRect(QRectF(4, 4, 7, 9));
        p.drawRect(QRectF(13, 4, 7, 5));
        p.drawRect(QRectF(13, 11, 7, 9));
        p.drawRect(QRectF(4, 15, 7, 5));
        break;
    case Kind::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
        break;
    case Kind::playCircle:
        p.drawEllipse(QPointF(12, 12), 10, 10);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(16, 12), QPointF(10, 16)}));
        break;
    }
}

} // namespace

QPixmap pixmap(Kind kind, int size, const QColor& colour)
{
    return IconCanvas::paint(size, [kind, &colour](QPainter& p) { draw(p, kind, colour); });
}

} // namespace EditorIcons
