/*
 * Paints small line icons from hand-set coordinates. pixmap() hands draw() to IconCanvas::paint as
 * a callback, and draw() picks the strokes for the requested kind from one switch. All shapes
 * share a round-capped pen of width 2, and the brush starts empty, so a case that wants a filled
 * shape sets the brush just before drawing it. The order of calls inside a case therefore decides
 * which parts are outlines and which are solid.
 */
#include "app/screens/template_editor_screen/editor_icons.h"

#include <QFont>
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
    // There is no default branch, so a kind added to the enumeration without a case here would
    // draw nothing.
    switch (kind) {
    case Kind::textFields:
        p.drawLine(QPointF(4, 5), QPointF(15, 5));
        p.drawLine(QPointF(9.5, 5), QPointF(9.5, 19));
        p.drawLine(QPointF(13, 11), QPointF(20, 11));
        p.drawLine(QPointF(16.5, 11), QPointF(16.5, 19));
        break;
    case Kind::videoCamera:
        p.drawRoundedRect(QRectF(3, 7, 12, 10), 2, 2);
        // The brush is set after the body, which stays an outline while the lens is filled.
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(16, 10.5), QPointF(21, 7.5), QPointF(21, 16.5), QPointF(16, 13.5)}));
        break;
    case Kind::stickyNote: {
        // The outline cuts the lower right corner from (20, 14) to (14, 20); the two lines after
        // it draw the folded flap.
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
        // Only the left and top edges of the rear sheet are drawn, as the front sheet hides the
        // rest.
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
        // Two columns of width 7 with a gap of 2. The left one stacks heights 9 and 5, the right
        // one 5 and 9, so both run from y 4 to 20.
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
    case Kind::formatBold:
    case Kind::formatItalic: {
        // The letter is sized in grid units, 18 of 24, so it grows with the icon like the strokes
        // do.
        QFont f(QStringLiteral("Sans"));
        f.setPixelSize(18);
        f.setBold(kind == Kind::formatBold);
        f.setItalic(kind == Kind::formatItalic);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, kind == Kind::formatBold ? QStringLiteral("B") : QStringLiteral("I"));
        break;
    }
    case Kind::alignLeft:
    case Kind::alignCenter:
    case Kind::alignRight:
        for (int i = 0; i < 4; ++i) {
            // Rows at y 6, 10, 14 and 18 alternate between widths 16 and 10. A short row starts at
            // x 4 for left, 7 for centre and 10 for right; a long one starts at 4 in all three.
            const double w = i % 2 ? 10 : 16;
            const double x = kind == Kind::alignLeft ? 4 : (kind == Kind::alignRight ? 20 - w : 12 - w / 2);
            p.drawLine(QPointF(x, 6 + i * 4), QPointF(x + w, 6 + i * 4));
        }
        break;
    case Kind::border:
        // Replaces the shared pen, because the dashes are what tells this icon from a plain
        // square.
        p.setPen(QPen(c, 2, Qt::DashLine));
        p.drawRect(QRectF(4, 4, 16, 16));
        break;
    case Kind::blur:
        p.setBrush(c);
        // Nine dots at 6, 12 and 18 on both axes; the middle one has radius 2.2 instead of 1.3.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.drawEllipse(QPointF(6 + i * 6, 6 + j * 6), (i == 1 && j == 1) ? 2.2 : 1.3, (i == 1 && j == 1) ? 2.2 : 1.3);
        break;
    case Kind::font:
        p.drawLine(QPointF(5, 20), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(19, 20));
        p.drawLine(QPointF(8, 14), QPointF(16, 14));
        break;
    case Kind::chevronRight: p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)})); break;
    case Kind::swap:
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(19, 8), QPointF(15, 12)}));
        p.drawLine(QPointF(5, 16), QPointF(20, 16));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)}));
        break;
    case Kind::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Kind::addPhoto:
        p.drawRoundedRect(QRectF(3, 6, 15, 14), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 18), QPointF(9, 13), QPointF(12, 16), QPointF(14, 14), QPointF(17, 18)}));
        p.drawLine(QPointF(19, 2), QPointF(19, 9));
        p.drawLine(QPointF(15.5, 5.5), QPointF(22.5, 5.5));
        break;
    case Kind::arrowUp:
    case Kind::arrowDown: {
        // The sign mirrors the head about y 12: up puts the wings at y 6 and the tip at 4, down
        // puts them at 18 and 20. The shaft is the same for both.
        const double s = kind == Kind::arrowUp ? 1 : -1;
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawPolyline(QPolygonF({QPointF(6, 12 - 6 * s), QPointF(12, 12 - 8 * s), QPointF(18, 12 - 6 * s)}));
        break;
    }
    case Kind::image:
    case Kind::brokenImage:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 18), QPointF(10, 12), QPointF(13, 15), QPointF(16, 12), QPointF(19, 16)}));
        // The broken picture is the normal one with a diagonal stroke across the frame.
        if (kind == Kind::brokenImage)
            p.drawLine(QPointF(3, 20), QPointF(21, 4));
        break;
    case Kind::upload:
        p.drawLine(QPointF(12, 4), QPointF(12, 16));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case Kind::movie:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        // Four short marks at x 6, 10, 14 and 18 on the top and bottom edges form the film
        // perforation.
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(6 + i * 4, 5), QPointF(6 + i * 4, 8));
            p.drawLine(QPointF(6 + i * 4, 16), QPointF(6 + i * 4, 19));
        }
        break;
    case Kind::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // QPainter counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse: shoulders that peak at y 14 and end at y 20.
        p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
        break;
    case Kind::eye:
        p.drawEllipse(QRectF(2, 7, 20, 10));
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    case Kind::check: p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(10, 17), QPointF(19, 7)})); break;
    }
}

} // namespace

QPixmap pixmap(Kind kind, int size, const QColor& colour)
{
    // draw() sets no scale itself, so the painter it receives must already map the grid to `size`.
    // The colour is captured by reference and has to outlive the callback.
    return IconCanvas::paint(size, [kind, &colour](QPainter& p) { draw(p, kind, colour); });
}

} // namespace EditorIcons
