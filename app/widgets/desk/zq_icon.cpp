/*
 * Draws an icon in one colour, either from a built-in set of vector glyphs or from a caller's
 * QIcon used as a mask. paint() is where both kinds meet: it centres a square in the box, then
 * tints the picture's opaque parts or maps the square onto a 24-unit grid and hands over to
 * zqDrawGlyph(). toIcon() runs the same paint() on a transparent pixmap, so both ways give the
 * same shape. zqDrawGlyph() changes the painter's pen and brush freely and relies on paint() to
 * save and restore them.
 */
#include "app/widgets/desk/zq_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// Glyphs are drawn on a 24-unit grid, stroked 2 units wide unless filled.
void zqDrawGlyph(QPainter& p, ZqIcon::Glyph g, const QColor& color)
{
    using G = ZqIcon::Glyph;
    // The pen scales with the grid: at 16 px a 2-unit stroke is 2 * 16 / 24 = 1.33 px wide. The
    // round cap also turns each drawPoint() below into a round dot 2 units across.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Switches from outlines to solid shapes by dropping the pen. It stays in force for the rest
    // of the case, so strokes come before it, or the case sets the pen and brush back by hand.
    auto filled = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };
    switch (g) {
    case G::none: return;
    case G::chevronRight: p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}})); return;
    case G::chevronDown: p.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}})); return;
    case G::chevronUp: p.drawPolyline(QPolygonF({{6, 15}, {12, 9}, {18, 15}})); return;
    case G::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        return;
    case G::check: p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17.5}, {19, 7}})); return;
    case G::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(QPolygonF({{5, 16}, {5, 4}, {15, 4}}));
        return;
    case G::errorOutline:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        return;
    case G::infoOutline:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.5));
        return;
    case G::warning:
        p.drawPolygon(QPolygonF({{12, 3.5}, {21.5, 20}, {2.5, 20}}));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        return;
    case G::eyedropper:
        p.drawLine(QPointF(5, 19), QPointF(14, 10));
        p.drawLine(QPointF(11, 7), QPointF(17, 13));
        // The two strokes above need the pen, so the solid bulb comes last.
        filled();
        p.drawEllipse(QPointF(16.5, 7.5), 3.5, 3.5);
        return;
    case G::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        return;
    case G::remove: p.drawLine(QPointF(5, 12), QPointF(19, 12)); return;
    case G::edit:
        p.drawPolygon(QPolygonF({{4, 20}, {5, 15}, {15, 5}, {19, 9}, {9, 19}}));
        return;
    case G::trash:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF({{6, 6}, {7, 20}, {17, 20}, {18, 6}}));
        p.drawPolyline(QPolygonF({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        return;
    case G::play: filled(); p.drawPolygon(QPolygonF({{8, 5}, {19, 12}, {8, 19}})); return;
    case G::stop: filled(); p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5); return;
    case G::record: filled(); p.drawEllipse(QPointF(12, 12), 7, 7); return;
    case G::mic:
        p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 200 and sweeping 140 degrees runs through the bottom to 340, which makes a cradle
        // open at the top. Its lowest point is y = 5 + 13 = 18, where the stand begins.
        p.drawArc(QRectF(5.5, 5, 13, 13), 200 * 16, 140 * 16);
        p.drawLine(QPointF(12, 18), QPointF(12, 21));
        return;
    case G::camera:
        p.drawRoundedRect(QRectF(3, 7, 13, 10), 2, 2);
        p.drawPolygon(QPolygonF({{16, 10.5}, {21, 7.5}, {21, 16.5}, {16, 13.5}}));
        return;
    case G::image:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawPolyline(QPolygonF({{5, 17}, {10, 11.5}, {14, 15}, {16, 13}, {19.5, 16.5}}));
        return;
    case G::text:
        p.drawLine(QPointF(5, 5.5), QPointF(19, 5.5));
        p.drawLine(QPointF(12, 5.5), QPointF(12, 19));
        return;
    case G::layers:
        p.drawPolygon(QPolygonF({{12, 4}, {20, 9}, {12, 14}, {4, 9}}));
        p.drawPolyline(QPolygonF({{4, 14}, {12, 19}, {20, 14}}));
        return;
    case G::settings:
        // Eight teeth, 45 degrees apart, run from radius 6.5 to 9. The ring below has radius 5.5
        // and half a stroke of 1 outside it, so it just reaches the teeth.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)),
                       QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
        }
        p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
        p.drawEllipse(QPointF(12, 12), 2, 2);
        return;
    case G::eye: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve goes halfway to its control point: with the ends at y 12 and the
        // control at y 2 the upper lid peaks at y 7, and the lower one mirrors it at y 17.
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        return;
    }
    case G::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawLine(QPointF(4, 3.5), QPointF(20, 20.5));
        return;
    }
    case G::lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // The arc is the upper half of an ellipse centred at y 9, so it ends at (8, 9) and (16,
        // 9). The two short lines carry it down to the body's top edge at 10.5.
        p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        return;
    case G::palette:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        filled();
        p.drawEllipse(QPointF(8, 10), 1.5, 1.5);
        p.drawEllipse(QPointF(12, 7.5), 1.5, 1.5);
        p.drawEllipse(QPointF(16, 10), 1.5, 1.5);
        return;
    case G::folder:
        p.drawPolygon(QPolygonF({{3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 19}, {3, 19}}));
        return;
    case G::inbox:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawPolyline(QPolygonF({{3.5, 13}, {8.5, 13}, {10, 15.5}, {14, 15.5}, {15.5, 13}, {20.5, 13}}));
        return;
    case G::dragHandle:
        filled();
        for (const double x : {9.0, 15.0})
            for (const double y : {6.0, 12.0, 18.0})
                p.drawEllipse(QPointF(x, y), 1.7, 1.7);
        return;
    case G::sort:
        p.drawLine(QPointF(8, 4), QPointF(8, 19));
        p.drawPolyline(QPolygonF({{4.5, 7.5}, {8, 4}, {11.5, 7.5}}));
        p.drawLine(QPointF(16, 5), QPointF(16, 20));
        p.drawPolyline(QPolygonF({{12.5, 16.5}, {16, 20}, {19.5, 16.5}}));
        return;
    case G::listNumbered:
        // The lines are stroked before filled() removes the pen; the square bullets then use the
        // same three y values, so each is centred on its line.
        for (const double y : {6.0, 12.0, 18.0})
            p.drawLine(QPointF(10, y), QPointF(20, y));
        filled();
        for (const double y : {6.0, 12.0, 18.0})
            p.drawRect(QRectF(3.5, y - 1.5, 3, 3));
        return;
    case G::undo:
        p.drawPolyline(QPolygonF({{8, 4.5}, {4, 8.5}, {8, 12.5}}));
        {
            QPainterPath back;
            // Starts at the arrowhead's tip, so head and tail join. Both control points lie at x
            // 22, but the curve itself turns back at x 20.
            back.moveTo(4, 8.5);
            back.lineTo(14, 8.5);
            back.cubicTo(22, 8.5, 22, 19.5, 14, 19.5);
            back.lineTo(8, 19.5);
            p.drawPath(back);
        }
        return;
    case G::addImage:
        // The outline is left open at the upper right, from (14, 4.5) to (18.5, 11), to make room
        // for the plus sign centred on (19, 5.5).
        p.drawPolyline(QPolygonF({{14, 4.5}, {3.5, 4.5}, {3.5, 19.5}, {18.5, 19.5}, {18.5, 11}}));
        p.drawPolyline(QPolygonF({{5.5, 17}, {9.5, 12}, {12.5, 15}, {14, 13.5}, {16.5, 16.5}}));
        p.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
        p.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
        return;
    case G::brokenImage:
        // The border comes in two open halves with a gap on both sides, and the jagged line
        // further down runs across between them.
        p.drawPolyline(QPolygonF({{3.5, 11}, {3.5, 4.5}, {20.5, 4.5}, {20.5, 10}}));
        p.drawPolyline(QPolygonF({{3.5, 14}, {3.5, 19.5}, {20.5, 19.5}, {20.5, 13}}));
        p.drawPolyline(QPolygonF({{3.5, 12.5}, {8, 9}, {12, 14}, {16, 10}, {20.5, 12}}));
        return;
    case G::arrowUp:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawPolyline(QPolygonF({{6, 11}, {12, 5}, {18, 11}}));
        return;
    case G::arrowDown:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawPolyline(QPolygonF({{6, 13}, {12, 19}, {18, 13}}));
        return;
    case G::send:
        p.drawPolygon(QPolygonF({{3.5, 4}, {21, 12}, {3.5, 20}, {6.5, 12}}));
        p.drawLine(QPointF(6.5, 12), QPointF(13, 12));
        return;
    case G::place:
        {
            QPainterPath pin;
            pin.moveTo(12, 21);
            // Both curves share the top point (12, 3.5) and the tip (12, 21), with control points
            // mirrored about x 12, so a change to one side needs the same change on the other.
            pin.cubicTo(4, 13, 5, 3.5, 12, 3.5);
            pin.cubicTo(19, 3.5, 20, 13, 12, 21);
            p.drawPath(pin);
        }
        p.drawEllipse(QPointF(12, 10), 2.5, 2.5);
        return;
    case G::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        return;
    case G::hourglass:
        p.drawLine(QPointF(6, 3.5), QPointF(18, 3.5));
        p.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
        p.drawPolyline(QPolygonF({{7.5, 3.5}, {7.5, 7}, {12, 12}, {7.5, 17}, {7.5, 20.5}}));
        p.drawPolyline(QPolygonF({{16.5, 3.5}, {16.5, 7}, {12, 12}, {16.5, 17}, {16.5, 20.5}}));
        // The sand is solid and has to follow the stroked glass, since no outline can be drawn
        // after this call.
        filled();
        p.drawPolygon(QPolygonF({{9.5, 20}, {12, 16.5}, {14.5, 20}}));
        return;
    case G::timer:
        p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        p.drawLine(QPointF(9.5, 2.5), QPointF(14.5, 2.5));
        p.drawLine(QPointF(12, 13.5), QPointF(12, 9));
        p.drawLine(QPointF(18, 6), QPointF(19.5, 4.5));
        return;
    case G::film:
        p.drawRoundedRect(QRectF(3.5, 4, 17, 16), 2, 2);
        p.drawLine(QPointF(7.5, 4), QPointF(7.5, 20));
        p.drawLine(QPointF(16.5, 4), QPointF(16.5, 20));
        for (const double y : {8.0, 12.0, 16.0}) {
            p.drawLine(QPointF(3.5, y), QPointF(7.5, y));
            p.drawLine(QPointF(16.5, y), QPointF(20.5, y));
        }
        return;
    case G::note:
        p.drawPolyline(QPolygonF({{10, 17.5}, {10, 4.5}, {19, 3}, {19, 15.5}}));
        filled();
        p.drawEllipse(QPointF(7.5, 17.5), 3, 2.5);
        p.drawEllipse(QPointF(16.5, 15.5), 3, 2.5);
        return;
    case G::speaker:
        filled();
        p.drawPolygon(QPolygonF({{3, 9}, {7.5, 9}, {13, 4}, {13, 20}, {7.5, 15}, {3, 15}}));
        // The body above was filled without a pen, so the outline style is set again for the sound
        // waves. Their arcs sweep from -60 to +60 degrees, opening evenly about the horizontal at
        // y 12.
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(10, 8, 8, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(8, 4, 14, 16), -60 * 16, 120 * 16);
        return;
    case G::headset:
        // A headband over two ear cups, the microphone's boom round to the mouth.
        p.drawArc(QRectF(4, 3, 16, 16), 0, 180 * 16);
        filled();
        p.drawRoundedRect(QRectF(2.5, 10, 4.5, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(17, 10, 4.5, 7), 1.5, 1.5);
        p.drawEllipse(QPointF(11, 20.5), 2, 1.6);
        // The boom is an open line and needs the pen back and no brush; with the brush left on,
        // the pen alone would be missing and nothing of the line would show.
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{5, 17}, {5, 19}, {7, 20.5}, {9.5, 20.5}}));
        return;
    case G::group:
        // Two people, the one behind smaller.
        p.drawEllipse(QPointF(9, 8.5), 3.5, 3.5);
        p.drawArc(QRectF(2.5, 15, 13, 11), 0, 180 * 16);
        p.drawArc(QRectF(13.5, 5.5, 5, 5), 0, 360 * 16);
        // Stops after 120 of the 180 degrees, leaving out the left shoulder so that the rear
        // figure does not run into the front one.
        p.drawArc(QRectF(15, 13.5, 7.5, 9), 0, 120 * 16);
        return;
    case G::voiceSettings:
        // A microphone over a row of three dots.
        p.drawRoundedRect(QRectF(9.5, 2.5, 5, 9), 2.5, 2.5);
        // The cradle ends at y = 4.5 + 10.5 = 15, where the short stand starts.
        p.drawArc(QRectF(6.5, 4.5, 11, 10.5), 200 * 16, 140 * 16);
        p.drawLine(QPointF(12, 15), QPointF(12, 17));
        filled();
        for (const double x : {7.0, 12.0, 17.0})
            p.drawEllipse(QPointF(x, 21), 1.4, 1.4);
        return;
    case G::key:
        // A ring bow and a shaft with two bits.
        p.drawEllipse(QPointF(7.5, 12), 4, 4);
        // The shaft begins at the ring's right edge, 7.5 + 4 = 11.5.
        p.drawLine(QPointF(11.5, 12), QPointF(21, 12));
        p.drawLine(QPointF(17, 12), QPointF(17, 15.5));
        p.drawLine(QPointF(20.5, 12), QPointF(20.5, 15));
        return;
    case G::flag:
        // A pole with a cloth flying from its top.
        p.drawLine(QPointF(5.5, 3), QPointF(5.5, 21));
        p.drawPolygon(QPolygonF({{5.5, 4}, {18.5, 4}, {15, 8.5}, {18.5, 13}, {5.5, 13}}));
        return;
    case G::frame:
        // A picture frame: a broad border round an empty picture.
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.drawRect(QRectF(8, 8, 8, 8));
        return;
    case G::frameOutline:
        // Only the corners of a frame: the boxes are placed later.
        p.drawPolyline(QPolygonF({{3.5, 8.5}, {3.5, 3.5}, {8.5, 3.5}}));
        p.drawPolyline(QPolygonF({{15.5, 3.5}, {20.5, 3.5}, {20.5, 8.5}}));
        p.drawPolyline(QPolygonF({{20.5, 15.5}, {20.5, 20.5}, {15.5, 20.5}}));
        p.drawPolyline(QPolygonF({{8.5, 20.5}, {3.5, 20.5}, {3.5, 15.5}}));
        return;
    case G::unlink:
        // A chain's two links apart, struck through.
        p.drawPolyline(QPolygonF({{10, 7}, {6.5, 7}, {2.5, 11}, {2.5, 13}, {6.5, 17}, {10, 17}}));
        // Mirrors the first link about x 12: 10 becomes 14 and 2.5 becomes 21.5.
        p.drawPolyline(QPolygonF({{14, 7}, {17.5, 7}, {21.5, 11}, {21.5, 13}, {17.5, 17}, {14, 17}}));
        p.drawLine(QPointF(4, 3), QPointF(20, 21));
        return;
    case G::phone:
        // A handset held upright, its speaker slot at the top.
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        p.drawLine(QPointF(10.5, 5.5), QPointF(13.5, 5.5));
        p.drawPoint(QPointF(12, 18.5));
        return;
    case G::radioCircle: p.drawEllipse(QPointF(12, 12), 9, 9); return;
    case G::checkCircle: {
        // The check is cut out of the disc, so the ground shows through it on any fill.
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 10, 10);
        QPainterPath tick;
        tick.moveTo(7, 12.5);
        tick.lineTo(10.5, 16);
        tick.lineTo(17, 8.5);
        // Path subtraction works on areas, and the tick is an open line. The stroker turns it into
        // a closed shape 2.2 units wide that can be taken out of the disc.
        QPainterPathStroker stroke;
        stroke.setWidth(2.2);
        stroke.setCapStyle(Qt::RoundCap);
        stroke.setJoinStyle(Qt::RoundJoin);
        filled();
        p.drawPath(disc.subtracted(stroke.createStroke(tick)));
        return;
    }
    case G::blocked:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // The ends lie on the circle at 45 degrees: 12 - 9 * 0.707 is about 5.6, and 18.4 on the
        // other side.
        p.drawLine(QPointF(5.6, 5.6), QPointF(18.4, 18.4));
        return;
    case G::sparkle: {
        // A large four-pointed star with a small one above it.
        auto star = [&](QPointF m, qreal r) {
            // The inner corners sit at 0.28 of the radius on both axes, which gives slim points.
            // For the large star w is 2.24, so its tip (10, 6) is followed by the corner (12.24,
            // 11.76).
            const qreal w = r * 0.28;
            p.drawPolygon(QPolygonF({{m.x(), m.y() - r}, {m.x() + w, m.y() - w}, {m.x() + r, m.y()}, {m.x() + w, m.y() + w},
                                     {m.x(), m.y() + r}, {m.x() - w, m.y() + w}, {m.x() - r, m.y()}, {m.x() - w, m.y() - w}}));
        };
        filled();
        star(QPointF(10, 14), 8);
        star(QPointF(18.5, 5.5), 3.5);
        return;
    }
    case G::download:
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({{7, 10}, {12, 15}, {17, 10}}));
        p.drawPolyline(QPolygonF({{4, 15.5}, {4, 20}, {20, 20}, {20, 15.5}}));
        return;
    case G::paste:
        // A clipboard: its board, and the clip held at the top.
        p.drawPolyline(QPolygonF({{8.5, 4.5}, {5, 4.5}, {5, 21}, {19, 21}, {19, 4.5}, {15.5, 4.5}}));
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1, 1);
        return;
    case G::file:
        p.drawPolygon(QPolygonF({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}));
        // The fold uses the outline's own corners (14, 3) and (19, 8), so these points must move
        // together.
        p.drawPolyline(QPolygonF({{14, 3}, {14, 8}, {19, 8}}));
        return;
    }
}

} // namespace

// Renders at twice the logical size, so a size of 16 gives a 32 by 32 pixel picture. The colour is
// baked in, and a new colour needs a new icon.
QIcon ZqIcon::toIcon(int size, const QColor& color) const
{
    constexpr qreal kSharp = 2.0;
    QPixmap picture(qRound(size * kSharp), qRound(size * kSharp));
    // Set before painting starts, so that the painter below works in logical units and paint() can
    // be given the plain size.
    picture.setDevicePixelRatio(kSharp);
    // A new pixmap holds undefined pixels; without this the ground around the glyph would not be
    // clear.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paint(p, QRectF(0, 0, size, size), size, color);
    p.end();
    return QIcon(picture);
}

void ZqIcon::paint(QPainter& p, const QRectF& box, qreal size, const QColor& color) const
{
    // The square is centred by its size alone: 16 in a 32 px box starts 8 px in. A size larger
    // than the box extends past it, as nothing clips here.
    const QRectF r(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    // A caller's picture takes precedence over the glyph.
    if (!icon_.isNull()) {
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // Asking for the device's pixel ratio gets a picture with enough pixels for a dense
        // screen. The conversion guarantees an alpha channel, which the tint below depends on.
        QImage mask = icon_.pixmap(QSize(qRound(size), qRound(size)), dpr).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&mask);
        // SourceIn keeps the fill colour in proportion to the alpha already there, so the
        // picture's own colours vanish and its shape remains. A fully opaque picture therefore
        // comes out as a solid block.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), color);
        tint.end();
        // Drawing into r scales the mask to the logical square, whatever its pixel count; a
        // picture smaller than requested is stretched to fit.
        p.drawImage(r, mask);
        return;
    }
    if (glyph_ == Glyph::none)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the offset in the caller's units. At size 16 the scale is 0.667,
    // so the grid's centre 12 lands 8 px from the square's edge.
    p.translate(r.topLeft());
    p.scale(size / 24.0, size / 24.0);
    zqDrawGlyph(p, glyph_, color);
    p.restore();
}
