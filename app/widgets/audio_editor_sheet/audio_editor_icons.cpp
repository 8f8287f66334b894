/*
 * Paints an icon kind as strokes and solid shapes and returns it on a transparent pixmap. The
 * public function sizes the pixmap in device pixels and scales the painter to match, so the
 * drawing code works in grid units and knows nothing of icon size or screen. Nothing is cached
 * here: each call paints afresh, which matters to code that asks for icons while painting.
 */
#include "app/widgets/audio_editor_sheet/audio_editor_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Every icon is drawn on a 24 x 24 grid and scaled.
void drawAudioEditorIcon(QPainter& p, AudioEditorIcons::Kind kind, const QColor& c)
{
    using namespace AudioEditorIcons;
    // The width of 2 is in grid units, so strokes grow with the icon: on a pixmap 44 pixels wide
    // they are 2 * 44 / 24, about 3.7 pixels.
    const QPen line(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // A solid shape is drawn without the pen, whose width would fatten it by one unit all round.
    // Pen and empty brush are put back afterwards, so strokes and solid shapes can be mixed in one
    // icon.
    const auto filled = [&](const QPolygonF& poly) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(poly);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
    };
    switch (kind) {
    case Ruler:
        p.drawRoundedRect(QRectF(2, 7, 20, 10), 1.5, 1.5);
        // Ticks stand at 6, 10, 14 and 18. The remainder by 8 is 2 for 10 and 18, which get the
        // long tick down to 13; the others end at 11.
        for (int x = 6; x <= 18; x += 4)
            p.drawLine(QPointF(x, 7), QPointF(x, x % 8 == 2 ? 13 : 11));
        break;
    case Scissors:
        p.drawEllipse(QPointF(6, 17), 3, 3);
        p.drawEllipse(QPointF(6, 7), 3, 3);
        p.drawLine(QPointF(8.5, 15.5), QPointF(20, 5));
        p.drawLine(QPointF(8.5, 8.5), QPointF(20, 19));
        break;
    case Timer:
        p.drawEllipse(QPointF(12, 13), 8, 8);
        p.drawLine(QPointF(12, 13), QPointF(12, 8.5));
        p.drawLine(QPointF(9, 2.5), QPointF(15, 2.5));
        break;
    case Play:
        filled(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
        break;
    case Pause:
        p.fillRect(QRectF(6, 4, 4, 16), c);
        p.fillRect(QRectF(14, 4, 4, 16), c);
        break;
    case SkipBack:
        p.fillRect(QRectF(5, 5, 2.5, 14), c);
        filled(QPolygonF({QPointF(19, 5), QPointF(19, 19), QPointF(8.5, 12)}));
        break;
    case SkipForward:
        p.fillRect(QRectF(16.5, 5, 2.5, 14), c);
        filled(QPolygonF({QPointF(5, 5), QPointF(5, 19), QPointF(15.5, 12)}));
        break;
    case Delete:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(9.5, 6), QPointF(10, 3.5));
        p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6));
        p.drawRoundedRect(QRectF(6, 6, 12, 15), 1.5, 1.5);
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    // The braces are needed: without them later case labels would jump past the initialisation of
    // `path`, which C++ rejects.
    case Undo: {
        QPainterPath path(QPointF(5, 10));
        path.cubicTo(QPointF(10, 4), QPointF(21, 6), QPointF(19, 17));
        p.drawPath(path);
        filled(QPolygonF({QPointF(3, 4), QPointF(3, 12), QPointF(10, 11)}));
        break;
    }
    case Check:
        p.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 6.5)}));
        break;
    case Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ZoomIn:
    case ZoomOut:
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (kind == ZoomIn)
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        break;
    case Pencil:
        p.drawLine(QPointF(5, 19), QPointF(17, 7));
        p.drawLine(QPointF(15, 5), QPointF(19, 9));
        p.drawLine(QPointF(4, 20), QPointF(6, 16));
        break;
    case Arrow:
        p.drawLine(QPointF(4, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case Error:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        // With the round-capped pen a single point comes out as a dot 2 units wide.
        p.drawPoint(QPointF(12, 16.5));
        break;
    }
}

} // namespace

QPixmap AudioEditorIcons::pixmap(Kind kind, int size, const QColor& colour, qreal devicePixelRatio)
{
    // Size 22 at ratio 2.0 gives 44 pixels. The lower bound of 1 keeps the pixmap from being null,
    // which a painter cannot draw on.
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / 24.0, px / 24.0);
    drawAudioEditorIcon(p, kind, colour);
    p.end();
    // Set only after painting. A painter opened on a pixmap that already has a ratio scales by it
    // too, and the icon would come out enlarged twice.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}
