/*
 * Draws each icon on demand into a fresh transparent pixmap and returns it; nothing is cached or
 * shared between calls. A public function passes a lambda with its shapes to painted(), which
 * makes the canvas, opens an antialiased painter and calls the lambda with the size as a real
 * number. Shapes are given as fractions of that size, with y growing downwards, so an icon scales
 * as a whole, pen widths included. Later shapes cover earlier ones, so the drawing order matters.
 */
#include "app/widgets/painted_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// A transparent pixmap for the screen's device pixel ratio and a painter on it.
struct Canvas {
    // The pixmap holds device pixels while callers think in logical ones: size 24 at ratio 1.5
    // gives 36 x 36, and a fraction is cut off, so 25 gives 37.
    explicit Canvas(int size)
        : ratio(qApp ? qApp->devicePixelRatio() : 1.0)
        , pixmap(int(size * ratio), int(size * ratio))
    {
        // With the ratio set, the painter works in logical coordinates and the draw code need not
        // know the ratio. The fill is needed because a new pixmap starts with undefined content.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
    }
    // Must stay declared before pixmap: members are initialised in declaration order, and the
    // pixmap's size is computed from the ratio.
    qreal ratio;
    QPixmap pixmap;
};

// Paints one antialiased icon of `size` logical pixels; `draw` gets the painter and the
// size as a real number.
template<typename Draw>
QPixmap painted(int size, Draw&& draw)
{
    Canvas c(size);
    {
        // The inner scope ends the painter before the pixmap is copied out; a pixmap should not be
        // copied while a painter is still active on it.
        QPainter p(&c.pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, qreal(size));
    }
    return c.pixmap;
}

// The outline of a cloud filling the lower two thirds of an s x s square.
QPainterPath cloudPath(qreal s)
{
    QPainterPath base;
    // The corner radius is half the height (0.16 of 0.32), so the base has fully round ends.
    base.addRoundedRect(QRectF(s * 0.08, s * 0.46, s * 0.84, s * 0.32), s * 0.16, s * 0.16);
    QPainterPath left;
    left.addEllipse(QRectF(s * 0.18, s * 0.34, s * 0.32, s * 0.32));
    QPainterPath right;
    right.addEllipse(QRectF(s * 0.36, s * 0.2, s * 0.42, s * 0.42));
    // Uniting the shapes drops the edges inside the cloud. A filled cloud would look the same
    // without it, but cloudOff strokes this path and would show the overlapping outlines.
    return base.united(left).united(right);
}

} // namespace

namespace PaintedIcons {

// The arrow is white whatever the colour, so it reads as cut out of the filled cloud.
QPixmap cloudDownload(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(cloudPath(s));
        p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.66));
        // A polyline is never filled, so the cloud's brush, still set here, has no effect on the
        // arrow head.
        p.drawPolyline(QPolygonF({QPointF(s * 0.39, s * 0.56), QPointF(s * 0.5, s * 0.67), QPointF(s * 0.61, s * 0.56)}));
    });
}

QPixmap globe(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.07));
        p.setBrush(Qt::NoBrush);
        const QRectF ball(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
        p.drawEllipse(ball);
        // The meridian is an ellipse of the ball's full height but only 0.36 wide, centred on the
        // same point, so both outlines touch at the top and bottom.
        p.drawEllipse(QRectF(s * 0.32, s * 0.1, s * 0.36, s * 0.8));
        p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.9, s * 0.5));
    });
}

QPixmap magnifier(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.52, s * 0.52));
        // The handle starts just at the lens rim: the centre is 0.4 and the radius 0.26, so the
        // rim's lower right point lies at 0.4 + 0.26 x 0.707, about 0.584, and the pen's width
        // closes the small gap to 0.6.
        p.drawLine(QPointF(s * 0.6, s * 0.6), QPointF(s * 0.86, s * 0.86));
    });
}

QPixmap cloudOff(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Only the outline is stroked, which keeps the slash visible although it has the same
        // colour.
        p.drawPath(cloudPath(s));
        p.drawLine(QPointF(s * 0.12, s * 0.14), QPointF(s * 0.88, s * 0.9));
    });
}

QPixmap warningTriangle(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        QPainterPath tri;
        tri.moveTo(s * 0.5, s * 0.08);
        tri.lineTo(s * 0.96, s * 0.9);
        tri.lineTo(s * 0.04, s * 0.9);
        tri.closeSubpath();
        // The outline in the fill's colour rounds the corners through its round joins. It adds
        // half a pen width, 0.03, on each side, so the base reaches from 0.01 to 0.99 and still
        // fits the pixmap.
        p.setPen(QPen(colour, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPath(tri);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The mark is centred by hand: the bar's left edge 0.455 plus half its width 0.045 gives
        // 0.5, the dot's centre.
        p.drawRoundedRect(QRectF(s * 0.455, s * 0.34, s * 0.09, s * 0.3), s * 0.04, s * 0.04);
        p.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.055, s * 0.055);
    });
}

QPixmap wifiOff(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap));
        // The common centre of the arcs and the dot sits low because the arcs only open upwards;
        // the largest, of radius 0.62, peaks at 0.82 - 0.62 = 0.2.
        const QPointF centre(s * 0.5, s * 0.82);
        for (qreal r : {s * 0.62, s * 0.42, s * 0.22}) {
            QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
            // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
            // start 45 and span 90 cover 45 to 135 degrees, the wedge facing up.
            p.drawArc(box, 45 * 16, 90 * 16);
        }
        p.setBrush(colour);
        // The pen is switched off so the dot keeps its exact radius, then set again because the
        // slash needs it.
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, s * 0.06, s * 0.06);
        p.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.15, s * 0.12), QPointF(s * 0.85, s * 0.92));
    });
}

QPixmap supportAgent(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(s * 0.5, s * 0.42), s * 0.2, s * 0.22);
        // The chord of the ellipse's upper half gives shoulders with a flat lower edge at 0.68 +
        // 0.25 = 0.93.
        p.drawChord(QRectF(s * 0.18, s * 0.68, s * 0.64, s * 0.5), 0, 180 * 16);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, s * 0.07, Qt::SolidLine, Qt::RoundCap));
        // The headband runs from 10 to 170 degrees. Its ends come down to about y 0.36, where the
        // ear pads drawn next begin, so the pads cover them.
        p.drawArc(QRectF(s * 0.18, s * 0.1, s * 0.64, s * 0.64), 10 * 16, 160 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.36, s * 0.12, s * 0.2), s * 0.04, s * 0.04);
        p.drawRoundedRect(QRectF(s * 0.76, s * 0.36, s * 0.12, s * 0.2), s * 0.04, s * 0.04);
    });
}

QPixmap phone(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        QPainterPath handset;
        handset.moveTo(s * 0.22, s * 0.12);
        handset.lineTo(s * 0.38, s * 0.12);
        handset.lineTo(s * 0.44, s * 0.32);
        handset.lineTo(s * 0.34, s * 0.4);
        handset.cubicTo(s * 0.4, s * 0.52, s * 0.48, s * 0.6, s * 0.6, s * 0.66);
        handset.lineTo(s * 0.68, s * 0.56);
        handset.lineTo(s * 0.88, s * 0.62);
        handset.lineTo(s * 0.88, s * 0.78);
        handset.cubicTo(s * 0.88, s * 0.86, s * 0.82, s * 0.9, s * 0.74, s * 0.88);
        handset.cubicTo(s * 0.4, s * 0.82, s * 0.18, s * 0.6, s * 0.12, s * 0.26);
        // The last curve returns to the starting point, so the outline is closed without
        // closeSubpath. chat() also uses this icon as its inner handset.
        handset.cubicTo(s * 0.1, s * 0.18, s * 0.14, s * 0.12, s * 0.22, s * 0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(handset);
    });
}

QPixmap chat(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.08));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(s * 0.52, s * 0.46), s * 0.36, s * 0.34);
        QPainterPath tail;
        tail.moveTo(s * 0.22, s * 0.66);
        tail.lineTo(s * 0.1, s * 0.92);
        // The tail is left open on purpose of the fill: filling closes a path implicitly, and with
        // no pen the missing side does not show.
        tail.lineTo(s * 0.38, s * 0.8);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawPath(tail);
        // The handset is a pixmap with its own pixel ratio, so it is drawn at its logical size. It
        // is 0.44 wide and placed at (0.3, 0.24), which puts its middle at (0.52, 0.46), the
        // centre of the bubble. The size is cut to a whole number: 24 gives 10.
        QPixmap handset = phone(int(s * 0.44), colour);
        p.drawPixmap(QPointF(s * 0.3, s * 0.24), handset);
    });
}

QPixmap refresh(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.12, Qt::SolidLine, Qt::RoundCap));
        // The arc runs from 60 to 340 degrees and leaves an 80 degree gap at the right. The head
        // sits on the 60 degree end, near (0.67, 0.21), and points clockwise into the gap.
        p.drawArc(QRectF(s * 0.16, s * 0.16, s * 0.68, s * 0.68), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(s * 0.62, s * 0.02);
        head.lineTo(s * 0.9, s * 0.2);
        head.lineTo(s * 0.6, s * 0.34);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(head);
    });
}

QPixmap lock(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.5), 0, 180 * 16);
        // The legs carry on from the half circle's ends at y 0.33 (0.08 plus half of 0.5) down to
        // 0.45, slightly past the body's top at 0.44, so no gap shows between them.
        p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
        p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.48), s * 0.08, s * 0.08);
    });
}

// An arrow pointing down onto a tray.
QPixmap download(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.62));
        // Both head strokes end at the same point, just below the shaft's end, and their round
        // caps merge into one tip.
        p.drawLine(QPointF(s * 0.28, s * 0.42), QPointF(s * 0.5, s * 0.64));
        p.drawLine(QPointF(s * 0.72, s * 0.42), QPointF(s * 0.5, s * 0.64));
        p.drawLine(QPointF(s * 0.16, s * 0.86), QPointF(s * 0.84, s * 0.86));
    });
}

// The download arrow inside an open ring: a transfer under way.
QPixmap downloading(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Start 110 plus span 320 ends at 430, which is 70 degrees, so the ring's 40 degree
        // opening is centred at the top.
        p.drawArc(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), 110 * 16, 320 * 16);
        p.drawLine(QPointF(s * 0.5, s * 0.26), QPointF(s * 0.5, s * 0.68));
        p.drawLine(QPointF(s * 0.34, s * 0.52), QPointF(s * 0.5, s * 0.68));
        p.drawLine(QPointF(s * 0.66, s * 0.52), QPointF(s * 0.5, s * 0.68));
    });
}

// A bold exclamation mark.
QPixmap priorityHigh(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The bar ends at 0.66 and the dot starts at 0.72, which leaves a visible gap between
        // them.
        p.drawRoundedRect(QRectF(s * 0.41, s * 0.1, s * 0.18, s * 0.56), s * 0.08, s * 0.08);
        p.drawEllipse(QPointF(s * 0.5, s * 0.82), s * 0.1, s * 0.1);
    });
}

// A device with an arrow pointing down on its screen.
QPixmap systemUpdate(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.24, s * 0.06, s * 0.52, s * 0.88), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.64));
        p.drawLine(QPointF(s * 0.38, s * 0.52), QPointF(s * 0.5, s * 0.64));
        p.drawLine(QPointF(s * 0.62, s * 0.52), QPointF(s * 0.5, s * 0.64));
    });
}

// A page with a folded corner and text lines.
QPixmap document(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath page;
        page.moveTo(s * 0.2, s * 0.06);
        page.lineTo(s * 0.6, s * 0.06);
        // The outline cuts across the top right corner; the two short lines drawn after it
        // complete the folded flap.
        page.lineTo(s * 0.8, s * 0.26);
        page.lineTo(s * 0.8, s * 0.94);
        page.lineTo(s * 0.2, s * 0.94);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(s * 0.6, s * 0.06), QPointF(s * 0.6, s * 0.26));
        p.drawLine(QPointF(s * 0.6, s * 0.26), QPointF(s * 0.8, s * 0.26));
        for (qreal y : {0.46, 0.6, 0.74})
            p.drawLine(QPointF(s * 0.32, s * y), QPointF(s * 0.68, s * y));
    });
}

// A tick.
QPixmap tick(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath t;
        t.moveTo(s * 0.18, s * 0.52);
        t.lineTo(s * 0.42, s * 0.76);
        t.lineTo(s * 0.84, s * 0.28);
        // A new painter has no brush, so this open path is stroked and not filled.
        p.drawPath(t);
    });
}

QPixmap errorCircle(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
        // Only the brush changes: with the pen still off, the white bar and dot keep their exact
        // sizes on the disc.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.445, s * 0.22, s * 0.11, s * 0.38), s * 0.05, s * 0.05);
        p.drawEllipse(QPointF(s * 0.5, s * 0.73), s * 0.065, s * 0.065);
    });
}

QPixmap upload(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The shaft and both head strokes meet at the tip, y 0.14; the tray line is placed as in
        // download().
        p.drawLine(QPointF(s * 0.5, s * 0.66), QPointF(s * 0.5, s * 0.14));
        p.drawLine(QPointF(s * 0.28, s * 0.36), QPointF(s * 0.5, s * 0.14));
        p.drawLine(QPointF(s * 0.72, s * 0.36), QPointF(s * 0.5, s * 0.14));
        p.drawLine(QPointF(s * 0.16, s * 0.86), QPointF(s * 0.84, s * 0.86));
    });
}

QPixmap close(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        // The diagonals mirror each other about the centre, running from 0.24 to 0.76 on both
        // axes.
        p.drawLine(QPointF(s * 0.24, s * 0.24), QPointF(s * 0.76, s * 0.76));
        p.drawLine(QPointF(s * 0.76, s * 0.24), QPointF(s * 0.24, s * 0.76));
    });
}

QPixmap chevron(int size, const QColor& colour, bool up)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Smaller y is higher: at size 100 an up chevron has its tip at 36 and its ends at 64, and
        // a down one swaps them. Both are centred on 50, so toggling does not shift the icon.
        const qreal tip = up ? s * 0.36 : s * 0.64;
        const qreal ends = up ? s * 0.64 : s * 0.36;
        p.drawLine(QPointF(s * 0.24, ends), QPointF(s * 0.5, tip));
        p.drawLine(QPointF(s * 0.76, ends), QPointF(s * 0.5, tip));
    });
}


QPixmap cloudDone(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(cloudPath(s));
        p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick stays within the cloud's body, because white strokes past its edge could be
        // lost on a light background.
        p.drawPolyline(QPolygonF({QPointF(s * 0.38, s * 0.53), QPointF(s * 0.47, s * 0.62), QPointF(s * 0.63, s * 0.44)}));
    });
}

QPixmap picture(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QRectF frame(s * 0.1, s * 0.16, s * 0.8, s * 0.68);
        p.drawRoundedRect(frame, s * 0.08, s * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(s * 0.6, s * 0.27, s * 0.14, s * 0.14));
        // One polygon forms both peaks, with the dip between them at (0.56, 0.64). Its base at
        // 0.76 stays clear of the frame's lower edge at 0.84.
        p.drawPolygon(QPolygonF({QPointF(s * 0.18, s * 0.76), QPointF(s * 0.4, s * 0.46), QPointF(s * 0.56, s * 0.64),
                                 QPointF(s * 0.66, s * 0.54), QPointF(s * 0.82, s * 0.76)}));
    });
}

QPixmap compress(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s * 0.16, s * 0.44), QPointF(s * 0.84, s * 0.44));
        p.drawLine(QPointF(s * 0.16, s * 0.56), QPointF(s * 0.84, s * 0.56));
        p.drawLine(QPointF(s * 0.5, s * 0.06), QPointF(s * 0.5, s * 0.32));
        p.drawPolyline(QPolygonF({QPointF(s * 0.36, s * 0.2), QPointF(s * 0.5, s * 0.32), QPointF(s * 0.64, s * 0.2)}));
        // The lower arrow mirrors the upper one about the middle: at size 100 one runs from 6 down
        // to 32, the other from 94 up to 68. Change both together.
        p.drawLine(QPointF(s * 0.5, s * 0.94), QPointF(s * 0.5, s * 0.68));
        p.drawPolyline(QPolygonF({QPointF(s * 0.36, s * 0.8), QPointF(s * 0.5, s * 0.68), QPointF(s * 0.64, s * 0.8)}));
    });
}

QPixmap stop(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.08));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The square spans 0.34 to 0.66 both ways, so it is centred in the ring.
        p.drawRoundedRect(QRectF(s * 0.34, s * 0.34, s * 0.32, s * 0.32), s * 0.04, s * 0.04);
    });
}

QPixmap calendar(int size, const QColor& colour)
{
    return painted(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.2, s * 0.76, s * 0.7), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.12, s * 0.38), QPointF(s * 0.88, s * 0.38));
        // The rings straddle the page's top edge at 0.2, from 0.08 to 0.26, and end above the
        // header line at 0.38.
        for (qreal x : {0.32, 0.68})
            p.drawLine(QPointF(s * x, s * 0.08), QPointF(s * x, s * 0.26));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (qreal y : {0.52, 0.7})
            for (qreal x : {0.3, 0.5, 0.7})
                p.drawRect(QRectF(s * (x - 0.055), s * (y - 0.055), s * 0.11, s * 0.11));
    });
}

} // namespace PaintedIcons
