/*
 * Paints small icons straight from lines, arcs and paths, without image files. A glyph is centred
 * in its box, and its measures are fractions of size, so it scales with that and not with the box.
 * Most of them go through square for the area and strokeWith for the pen. They leave their pen,
 * brush and antialiasing set on the painter, apart from turn, which restores it; callers that need
 * their old settings must save them first.
 */
#include "app/screens/live_studio/canvas/pc_glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

// The square may reach beyond the box when size is larger than it; nothing is clipped or shrunk.
QRectF PcGlyphs::square(const QRectF& box, double size)
{
    QRectF r(0, 0, size, size);
    r.moveCenter(box.center());
    return r;
}

void PcGlyphs::strokeWith(QPainter& p, const QColor& ink, double size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The line grows with the glyph but never gets thinner than 1.2: size 22 gives 2, size 11
    // would give 1 and gets 1.2.
    QPen pen(ink, std::max(1.2, size / 11));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void PcGlyphs::lock(QPainter& p, const QRectF& box, double size, const QColor& ink, bool closed)
{
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    const QRectF body(r.left() + r.width() * 0.18, r.top() + r.height() * 0.45, r.width() * 0.64, r.height() * 0.5);
    p.setBrush(ink);
    p.drawRoundedRect(body, size * 0.08, size * 0.08);
    p.setBrush(Qt::NoBrush);
    // The shackle: over the body when closed, lifted and turned off its right post when open.
    const double w = r.width() * 0.4;
    // Open, the shackle moves right by 0.18 and up by 0.1 of the size, while its left leg still
    // reaches the body.
    const double left = closed ? r.center().x() - w / 2 : r.center().x() - w / 2 + r.width() * 0.18;
    const double top = closed ? r.top() + r.height() * 0.08 : r.top() - r.height() * 0.02;
    QPainterPath shackle;
    shackle.moveTo(left, body.top());
    shackle.lineTo(left, top + w / 2);
    // From the left end (180 degrees) a sweep of -180 runs clockwise, over the top to the right
    // end.
    shackle.arcTo(QRectF(left, top, w, w), 180, -180);
    // At size 20 the open right leg ends 5.6 below the square's top and the body starts at 9,
    // which leaves a gap of 3.4.
    shackle.lineTo(left + w, closed ? body.top() : top + w * 0.75);
    p.drawPath(shackle);
}

void PcGlyphs::sliders(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    const double knobs[] = {0.3, 0.7, 0.45};
    for (int i = 0; i < 3; ++i) {
        // The rows fall at 0.22, 0.50 and 0.78 of the height, evenly about the middle.
        const double y = r.top() + r.height() * (0.22 + 0.28 * i);
        p.drawLine(QPointF(r.left() + size * 0.1, y), QPointF(r.right() - size * 0.1, y));
        p.setBrush(ink);
        p.drawEllipse(QPointF(r.left() + r.width() * knobs[i], y), size * 0.1, size * 0.1);
        p.setBrush(Qt::NoBrush);
    }
}

void PcGlyphs::expand(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    // Inset by 15% on each side, so size 14 gives a square of 9.8 for the arrow.
    const QRectF r = PcGlyphs::square(box, size).adjusted(size * 0.15, size * 0.15, -size * 0.15, -size * 0.15);
    PcGlyphs::strokeWith(p, ink, size);
    const double a = r.width() * 0.38;
    p.drawLine(r.bottomLeft(), r.topRight());
    p.drawPolyline(QPolygonF({QPointF(r.right() - a, r.top()), r.topRight(), QPointF(r.right(), r.top() + a)}));
    p.drawPolyline(QPolygonF({QPointF(r.left(), r.bottom() - a), r.bottomLeft(), QPointF(r.left() + a, r.bottom())}));
}

void PcGlyphs::speaker(QPainter& p, const QRectF& box, double size, const QColor& ink, bool sound)
{
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    QPainterPath cone;
    cone.moveTo(r.left() + size * 0.08, r.top() + size * 0.36);
    cone.lineTo(r.left() + size * 0.28, r.top() + size * 0.36);
    cone.lineTo(r.left() + size * 0.52, r.top() + size * 0.14);
    cone.lineTo(r.left() + size * 0.52, r.top() + size * 0.86);
    cone.lineTo(r.left() + size * 0.28, r.top() + size * 0.64);
    cone.lineTo(r.left() + size * 0.08, r.top() + size * 0.64);
    cone.closeSubpath();
    p.setBrush(ink);
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    if (sound) {
        // drawArc counts in sixteenths of a degree from three o'clock: -60 to +60 bulges to the
        // right, away from the cone.
        p.drawArc(QRectF(r.left() + size * 0.42, r.top() + size * 0.3, size * 0.3, size * 0.4), -60 * 16, 120 * 16);
        p.drawArc(QRectF(r.left() + size * 0.42, r.top() + size * 0.14, size * 0.5, size * 0.72), -60 * 16, 120 * 16);
        return;
    }
    // Without sound a cross takes the place of the waves, to the right of the cone, which ends at
    // 0.52.
    p.drawLine(QPointF(r.left() + size * 0.64, r.top() + size * 0.36), QPointF(r.left() + size * 0.92, r.top() + size * 0.64));
    p.drawLine(QPointF(r.left() + size * 0.92, r.top() + size * 0.36), QPointF(r.left() + size * 0.64, r.top() + size * 0.64));
}

void PcGlyphs::loop(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    const QRectF r = PcGlyphs::square(box, size).adjusted(size * 0.12, size * 0.22, -size * 0.12, -size * 0.22);
    PcGlyphs::strokeWith(p, ink, size);
    // A radius of half the height makes the ends full half circles: at size 20 the shape is 15.2 ×
    // 11.2 with radius 5.6.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QPointF tip(r.center().x() + size * 0.05, r.top());
    p.drawPolyline(QPolygonF({tip + QPointF(-size * 0.14, -size * 0.12), tip, tip + QPointF(-size * 0.14, size * 0.12)}));
}

void PcGlyphs::hand(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    // A pointing finger over a palm.
    const double fx = r.left() + size * 0.42;
    p.drawLine(QPointF(fx, r.top() + size * 0.1), QPointF(fx, r.top() + size * 0.55));
    QPainterPath palm;
    // The path is left open: it starts and ends on the finger's line, at 0.45 and 0.55 of the
    // height, and that line closes the gap.
    palm.moveTo(fx, r.top() + size * 0.45);
    palm.lineTo(r.left() + size * 0.78, r.top() + size * 0.5);
    palm.lineTo(r.left() + size * 0.74, r.top() + size * 0.9);
    palm.lineTo(r.left() + size * 0.4, r.top() + size * 0.9);
    palm.lineTo(r.left() + size * 0.2, r.top() + size * 0.62);
    palm.lineTo(fx, r.top() + size * 0.55);
    p.drawPath(palm);
}

void PcGlyphs::drop(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is laid out on an 11 unit grid around the centre, and k scales it to size.
    const double k = size / 11;
    const QPointF c = box.center();
    QPainterPath shape;
    shape.moveTo(c.x(), c.y() - 5.5 * k);
    shape.cubicTo(c.x() + 1.5 * k, c.y() - 2.5 * k, c.x() + 4 * k, c.y() - 0.5 * k, c.x() + 4 * k, c.y() + 1.8 * k);
    // The first curve arrives at the circle's right end, (4, 1.8); a sweep of -180 from there goes
    // round the bottom to (-4, 1.8), where the second curve climbs back to the tip. Moving the
    // circle means moving both curve ends.
    shape.arcTo(QRectF(c.x() - 4 * k, c.y() - 2.2 * k, 8 * k, 8 * k), 0, -180);
    shape.cubicTo(c.x() - 4 * k, c.y() - 0.5 * k, c.x() - 1.5 * k, c.y() - 2.5 * k, c.x(), c.y() - 5.5 * k);
    p.fillPath(shape, ink);
}

void PcGlyphs::turn(QPainter& p, const QRectF& box, double size, const QColor& ink, bool clockwise)
{
    // The translate and the mirroring must end with this glyph, hence save and restore.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const double r = size * 0.36;
    // Drawn for the clockwise turn; the other is its mirror image.
    p.translate(c);
    if (!clockwise)
        p.scale(-1, 1);
    // Set here and not by strokeWith, because this glyph has a heavier line: 2 at size 18, against
    // about 1.64.
    QPen pen(ink, std::max(1.2, size / 9));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 120 * 16, -270 * 16);
    const QPointF tip(r * std::cos(std::numbers::pi * 2 / 3), -r * std::sin(std::numbers::pi * 2 / 3));
    QPainterPath head;
    head.moveTo(tip + QPointF(r * 0.75, -r * 0.1));
    head.lineTo(tip);
    head.lineTo(tip + QPointF(r * 0.2, r * 0.75));
    p.drawPath(head);
    p.restore();
}

void PcGlyphs::move(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    const QPointF c = r.center();
    const double a = r.width() / 2;
    const double head = r.width() * 0.22;
    p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
    p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
    for (const QPointF dir : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
        const QPointF tip = c + dir * a;
        // Swapping x and y gives a perpendicular only for directions along an axis, like these
        // four. For (1, 0) at size 20 the tip is 10 right of the centre, and the two barbs end at
        // 5.6 right and 4.4 below or above.
        const QPointF side(dir.y(), dir.x());
        p.drawLine(tip, tip - dir * head + side * head);
        p.drawLine(tip, tip - dir * head - side * head);
    }
}
