/*
 * Draws small icons in code and returns them as pixmaps in the asked size and colour. A public
 * function wraps its drawing steps in a lambda and passes it to IconCanvas::paint() with the size.
 * The shapes use fixed coordinates around (12, 12), whatever the size, so fitting them to the
 * pixmap is left to paint(). line() covers a whole family of icons through one switch, which sets
 * a common pen first and lets solid shapes override it.
 */
#include "app/widgets/browse_icons.h"

#include "app/widgets/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace BrowseIcons {

namespace {
using IconCanvas::paint;

// Runs from the bottom tip up the left side to the notch at (12, 6.5), then down the right side,
// which mirrors the left (x becomes 24 - x). A change to one half needs the same change in the
// other.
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

// Half the width falls outside the coordinates: a stroke of 2 along x = 2 reaches x = 1, so shapes
// need that margin. The icon function line() further down has the same name and is told apart by
// its arguments.
QPen line(const QColor& c, qreal w = 2.2)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

QPixmap heart(int size, const QColor& colour, bool filled)
{
    return paint(size, [&](QPainter& p) {
        // The filled heart ends on the path itself, so it comes out one unit smaller on each side
        // than the stroked one.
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
        // The crack starts in the notch of the heart, so the two strokes meet there.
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
        // Both columns run from 3 to 21 with a gap of 2, with the tall tile on top at the left and
        // at the bottom on the right.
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
        // The two directions mirror each other about x = 12.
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
        // drawArc() counts in sixteenths of a degree from three o'clock, so this is the upper
        // half. Its ends lie at half the height of the rectangle, y = 8.5, where the two straight
        // legs take over down to the body at 10.5.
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
        // The frame is drawn as two open halves. The lower torn edge is the upper one moved down
        // by 4, which keeps the gap even; move both together.
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(3, 3), QPointF(21, 3), QPointF(21, 10)}));
        p.drawPolyline(QPolygonF({QPointF(21, 14), QPointF(21, 21), QPointF(3, 21), QPointF(3, 16)}));
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(8, 9), QPointF(12, 14), QPointF(16, 10), QPointF(21, 10)}));
        p.drawPolyline(QPolygonF({QPointF(3, 16), QPointF(8, 13), QPointF(12, 18), QPointF(16, 14), QPointF(21, 14)}));
    });
}

namespace {
void browseDrawHouse(QPainter& p, const QColor& c, bool filled)
{
    QPainterPath house;
    house.moveTo(3, 11);
    house.lineTo(12, 3.5);
    house.lineTo(21, 11);
    house.lineTo(19, 11);
    house.lineTo(19, 20.5);
    house.lineTo(5, 20.5);
    house.lineTo(5, 11);
    // Closing draws the left eave, from (5, 11) to (3, 11), which the outlined form needs.
    house.closeSubpath();
    if (filled)
        p.fillPath(house, c);
    else
        p.strokePath(house, line(c, 1.8));
}

// Expects the caller to have set no brush, as browseDrawLine() does; otherwise the lid and the
// loops would be filled too.
void browseDrawGift(QPainter& p, const QColor& c, bool filled)
{
    const QRectF box(4, 10, 16, 11);
    if (filled)
        p.fillRect(box, c);
    // On the filled box the ribbon has to be white to show, so the fill comes first. The pen then
    // goes back to the icon's colour for the lid and loops.
    p.setPen(line(filled ? Qt::white : c, 1.8));
    if (!filled)
        p.drawRect(box);
    p.drawLine(QPointF(12, 10), QPointF(12, 21));
    p.setPen(line(c, 1.8));
    p.drawRect(QRectF(3, 7, 18, 3));
    p.drawEllipse(QRectF(7.5, 3, 4.5, 4));
    p.drawEllipse(QRectF(12, 3, 4.5, 4));
}

// Pen and brush are set here for the outlined kinds; a solid kind turns the pen off or fills a
// path. The switch has no default, so a new kind draws nothing until it gets a case.
void browseDrawLine(QPainter& p, Line kind, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(line(c, 2));
    switch (kind) {
    case Line::offline:
        // From 40 degrees over 100 degrees, which centres both arcs on the top, above the dot.
        p.drawArc(QRectF(2, 5, 20, 18), 40 * 16, 100 * 16);
        p.drawArc(QRectF(6, 9, 12, 11), 40 * 16, 100 * 16);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 18), 1.6, 1.6);
        p.drawLine(QPointF(4, 3), QPointF(20, 21));
        break;
    case Line::search:
    case Line::searchOff:
        p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
        // The stroke stays inside the lens: its ends are about 4.2 from the centre (9.5, 9.5) and
        // the radius is 6.
        if (kind == Line::searchOff)
            p.drawLine(QPointF(6.5, 6.5), QPointF(12.5, 12.5));
        break;
    case Line::history:
    case Line::clock:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    case Line::folder:
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8.5), QPointF(21, 8.5), QPointF(21, 19),
                                 QPointF(3, 19)}));
        break;
    case Line::bolt:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(5, 13.5), QPointF(11, 13.5), QPointF(10, 22),
                                 QPointF(19, 10), QPointF(13, 10)}));
        break;
    case Line::sparkle: {
        QPainterPath star;
        // The control points lie one unit off the centre on both axes, which pulls the sides
        // inwards and leaves four sharp tips.
        star.moveTo(12, 2);
        star.quadTo(13, 11, 22, 12);
        star.quadTo(13, 13, 12, 22);
        star.quadTo(11, 13, 2, 12);
        star.quadTo(11, 11, 12, 2);
        p.fillPath(star, c);
        break;
    }
    case Line::gift:
    case Line::giftOutline:
        browseDrawGift(p, c, kind == Line::gift);
        break;
    case Line::play:
        // The ring needs the pen, so it comes before the pen is turned off for the triangle.
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(16.5, 12), QPointF(10, 16)}));
        break;
    case Line::house:
    case Line::houseOutline:
        browseDrawHouse(p, c, kind == Line::house);
        break;
    case Line::boxEmpty:
    case Line::boxTicked:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
        // The pen stays on for the fill, so a ticked box is as large as an empty one. The white
        // tick goes last, or the fill would cover it.
        if (kind == Line::boxTicked) {
            p.setBrush(c);
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
            p.setPen(line(Qt::white, 2.2));
            p.drawPolyline(QPolygonF({QPointF(7.5, 12), QPointF(10.5, 15), QPointF(16.5, 9)}));
        }
        break;
    case Line::refresh:
        // Starts at 60 degrees and runs 290 to 350, leaving a gap of 70 at the right. The start,
        // at about (16, 5.1), lies under the arrowhead, so a new start angle means moving the
        // triangle as well.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(20, 5.5), QPointF(14, 9)}));
        break;
    case Line::support:
        // The half circle ends at y = 11, at (4, 11) and (20, 11), on the top edges of the two ear
        // pieces.
        p.drawArc(QRectF(4, 3, 16, 16), 0, 180 * 16);
        p.drawRoundedRect(QRectF(3, 11, 4, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(17, 11, 4, 6), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(19, 17), QPointF(19, 20), QPointF(13, 21)}));
        break;
    case Line::phone: {
        QPainterPath handset;
        handset.moveTo(6, 3);
        handset.lineTo(9.5, 3.5);
        handset.lineTo(10.5, 8);
        handset.lineTo(8.5, 9.5);
        handset.quadTo(10.5, 13.5, 14.5, 15.5);
        handset.lineTo(16, 13.5);
        handset.lineTo(20.5, 14.5);
        handset.lineTo(21, 18);
        handset.quadTo(19, 21, 16, 20.5);
        handset.quadTo(5, 17, 3.5, 6);
        // Returns to the starting point, so the outline is closed before it is filled.
        handset.quadTo(4, 3.5, 6, 3);
        p.fillPath(handset, c);
        break;
    }
    case Line::chat:
        p.drawEllipse(QRectF(3, 3, 18, 16));
        p.drawLine(QPointF(6, 17), QPointF(4, 21));
        break;
    case Line::dots:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (double y : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case Line::edit:
        p.drawLine(QPointF(5, 19), QPointF(17, 7));
        p.drawLine(QPointF(15, 5), QPointF(19, 9));
        p.drawLine(QPointF(4, 20), QPointF(8, 20));
        break;
    case Line::trash:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        // drawPolygon() closes the shape, and its top edge falls on the lid line at y = 6.5.
        p.drawPolygon(QPolygonF({QPointF(6, 6.5), QPointF(7.5, 21), QPointF(16.5, 21), QPointF(18, 6.5)}));
        p.drawLine(QPointF(9.5, 3), QPointF(14.5, 3));
        break;
    case Line::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
}
} // namespace

QPixmap line(Line kind, int size, const QColor& colour)
{
    return paint(size, [&](QPainter& p) { browseDrawLine(p, kind, colour); });
}

} // namespace BrowseIcons
