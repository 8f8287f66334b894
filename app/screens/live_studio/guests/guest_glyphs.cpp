/*
 * Draws the guest icons as vector strokes, either straight onto a caller's painter or into a
 * QIcon. The paint method moves the origin to the glyph's corner, works out the length of one grid
 * unit and sets the shared pen before the switch picks a shape. The body helpers use whatever pen
 * and brush are set, so strokeOn has to run before them. The icon method reuses the same drawing
 * on transparent pixmaps.
 */
#include "app/screens/live_studio/guests/guest_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
namespace guest_glyph_parts {

// Paths are laid out on a 24-unit grid and scaled to the asked size.
void strokeOn(QPainter& p, const QColor& color, qreal unit)
{
    // The line is two grid units wide, so it scales with the drawing: at size 13 a unit is about
    // 0.54 and the line about 1.08.
    QPen pen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void cameraBody(QPainter& p, qreal u)
{
    p.drawRoundedRect(QRectF(3 * u, 7 * u, 12 * u, 10 * u), 2 * u, 2 * u);
    QPainterPath lens;
    lens.moveTo(15 * u, 11 * u);
    lens.lineTo(21 * u, 7.5 * u);
    lens.lineTo(21 * u, 16.5 * u);
    lens.lineTo(15 * u, 13 * u);
    p.drawPath(lens);
}

void micBody(QPainter& p, qreal u)
{
    p.drawRoundedRect(QRectF(9 * u, 3 * u, 6 * u, 11 * u), 3 * u, 3 * u);
    // QPainter counts angles in sixteenths of a degree, so this is the lower half of the ellipse;
    // it bottoms out at 17 units, where the stem starts.
    p.drawArc(QRectF(6 * u, 6 * u, 12 * u, 11 * u), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12 * u, 17 * u), QPointF(12 * u, 21 * u));
}

void photoBody(QPainter& p, qreal u)
{
    p.drawRoundedRect(QRectF(3 * u, 4 * u, 18 * u, 16 * u), 2 * u, 2 * u);
    QPainterPath hill;
    hill.moveTo(4 * u, 18 * u);
    hill.lineTo(10 * u, 12 * u);
    hill.lineTo(14 * u, 16 * u);
    hill.lineTo(16 * u, 14 * u);
    hill.lineTo(20 * u, 18 * u);
    p.drawPath(hill);
    p.drawEllipse(QPointF(15.5 * u, 8.5 * u), 1.5 * u, 1.5 * u);
}

} // namespace guest_glyph_parts
} // namespace

namespace ggp = guest_glyph_parts;

void GuestGlyphs::paint(QPainter& p, Kind kind, const QRectF& box, qreal size, const QColor& color)
{
    // The shapes change the origin, pen and brush; the save and restore pair keeps that from the
    // caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // For a 22 px box at the origin and size 13 the shift is 11 - 6.5 = 4.5 on both axes.
    p.translate(box.center().x() - size / 2, box.center().y() - size / 2);
    const qreal u = size / 24;
    ggp::strokeOn(p, color, u);
    switch (kind) {
    case Kind::hourglass: {
        p.drawLine(QPointF(6 * u, 3 * u), QPointF(18 * u, 3 * u));
        p.drawLine(QPointF(6 * u, 21 * u), QPointF(18 * u, 21 * u));
        QPainterPath glass;
        glass.moveTo(7 * u, 3 * u);
        glass.cubicTo(7 * u, 9 * u, 12 * u, 10 * u, 12 * u, 12 * u);
        glass.cubicTo(12 * u, 14 * u, 7 * u, 15 * u, 7 * u, 21 * u);
        glass.moveTo(17 * u, 3 * u);
        glass.cubicTo(17 * u, 9 * u, 12 * u, 10 * u, 12 * u, 12 * u);
        glass.cubicTo(12 * u, 14 * u, 17 * u, 15 * u, 17 * u, 21 * u);
        p.drawPath(glass);
        break;
    }
    case Kind::cameraOff:
        ggp::cameraBody(p, u);
        p.drawLine(QPointF(3 * u, 3 * u), QPointF(21 * u, 21 * u));
        break;
    case Kind::refresh: {
        // Starts at 60 degrees and sweeps 290, which leaves a 70 degree gap at the right beside
        // the arrow head.
        p.drawArc(QRectF(4 * u, 4 * u, 16 * u, 16 * u), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(14 * u, 3 * u);
        head.lineTo(18.5 * u, 5 * u);
        head.lineTo(16 * u, 9.5 * u);
        p.drawPath(head);
        break;
    }
    case Kind::mic:
        ggp::micBody(p, u);
        break;
    case Kind::micOff:
        ggp::micBody(p, u);
        p.drawLine(QPointF(4 * u, 3 * u), QPointF(20 * u, 21 * u));
        break;
    case Kind::link:
        p.drawRoundedRect(QRectF(2.5 * u, 8.5 * u, 11 * u, 7 * u), 3.5 * u, 3.5 * u);
        p.drawRoundedRect(QRectF(10.5 * u, 8.5 * u, 11 * u, 7 * u), 3.5 * u, 3.5 * u);
        break;
    case Kind::photo:
        ggp::photoBody(p, u);
        break;
    case Kind::addPhoto:
        ggp::photoBody(p, u);
        // The badge is a filled disc without an outline; its centre at 19, 5 and radius of 5 make
        // it touch the grid's right and top edges.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(19 * u, 5 * u), 5 * u, 5 * u);
        p.setPen(QPen(Qt::black, 1.8 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19 * u, 2.5 * u), QPointF(19 * u, 7.5 * u));
        p.drawLine(QPointF(16.5 * u, 5 * u), QPointF(21.5 * u, 5 * u));
        break;
    case Kind::check:
        p.setBrush(color);
        p.drawRoundedRect(QRectF(3 * u, 3 * u, 18 * u, 18 * u), 3 * u, 3 * u);
        p.setPen(QPen(Qt::white, 2.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7 * u, 12 * u), QPointF(10.5 * u, 15.5 * u), QPointF(17 * u, 8.5 * u)}));
        break;
    case Kind::checkEmpty:
        p.drawRoundedRect(QRectF(3 * u, 3 * u, 18 * u, 18 * u), 3 * u, 3 * u);
        break;
    case Kind::trash:
        p.drawLine(QPointF(4 * u, 6 * u), QPointF(20 * u, 6 * u));
        p.drawLine(QPointF(9 * u, 6 * u), QPointF(10 * u, 3 * u));
        p.drawLine(QPointF(10 * u, 3 * u), QPointF(14 * u, 3 * u));
        p.drawLine(QPointF(14 * u, 3 * u), QPointF(15 * u, 6 * u));
        p.drawRoundedRect(QRectF(6 * u, 6 * u, 12 * u, 15 * u), 2 * u, 2 * u);
        break;
    }
    p.restore();
}

QIcon GuestGlyphs::icon(Kind kind, int size, const QColor& color)
{
    QIcon icon;
    // One pixmap for normal and one for double density: size 18 gives 18 and 36 pixels.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paint(p, kind, QRectF(0, 0, size * scale, size * scale), size * scale, color);
        p.end();
        // Set after drawing, so the painter above worked in raw pixels; set earlier, the 2x
        // drawing would come out twice too large.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}
