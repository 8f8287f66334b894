/*
 * Draws the icons of the layers list as strokes and dots whose points are fractions of a square,
 * so one drawing serves each size asked for. PcLayerIcons::paint() hands some icons to drawings
 * shared with other code and sends the rest to the small helpers here, after it has saved the
 * painter, worked out the square and set the stroke. The helpers therefore expect a prepared
 * painter and change no state themselves. The grip, globe and eye have entry points of their own,
 * which save and restore the painter in the same way.
 */
#include "app/screens/live_studio/canvas/pc_layer_icons.h"

#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/widgets/desk/zq_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
namespace pc_layer_icons_parts {

// A point of the square given as fractions of its side.
QPointF at(const QRectF& r, double fx, double fy)
{
    // In a 16 px square at the origin, (0.5, 0.25) gives the point (8, 4). Fractions between 0 and
    // 1 stay inside the square.
    return {r.left() + r.width() * fx, r.top() + r.height() * fy};
}

void film(QPainter& p, const QRectF& r)
{
    // The corner radius is in pixels and does not grow with the square, unlike the points around
    // it.
    p.drawRoundedRect(QRectF(at(r, 0.1, 0.2), at(r, 0.9, 0.8)), 1.5, 1.5);
    for (double x : {0.3, 0.7})
        p.drawLine(at(r, x, 0.2), at(r, x, 0.8));
}

void table(QPainter& p, const QRectF& r)
{
    p.drawRect(QRectF(at(r, 0.1, 0.15), at(r, 0.9, 0.85)));
    p.drawLine(at(r, 0.1, 0.38), at(r, 0.9, 0.38));
    p.drawLine(at(r, 0.1, 0.62), at(r, 0.9, 0.62));
    p.drawLine(at(r, 0.5, 0.15), at(r, 0.5, 0.85));
}

void wallpaper(QPainter& p, const QRectF& r)
{
    p.drawRect(QRectF(at(r, 0.1, 0.1), at(r, 0.9, 0.9)));
    p.drawRect(QRectF(at(r, 0.3, 0.3), at(r, 0.7, 0.7)));
}

void face(QPainter& p, const QRectF& r)
{
    p.drawEllipse(QRectF(at(r, 0.1, 0.1), at(r, 0.9, 0.9)));
    // A point is drawn as wide as the pen, so the eyes grow and shrink with the stroke set by the
    // caller.
    p.drawPoint(at(r, 0.37, 0.4));
    p.drawPoint(at(r, 0.63, 0.4));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 200° and running 140° ends at 340°, which passes the bottom at 270° and makes the smile.
    p.drawArc(QRectF(at(r, 0.3, 0.35), at(r, 0.7, 0.7)), 200 * 16, 140 * 16);
}

void bucket(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(at(r, 0.2, 0.35));
    path.lineTo(at(r, 0.7, 0.35));
    path.lineTo(at(r, 0.62, 0.88));
    path.lineTo(at(r, 0.28, 0.88));
    // Closing the path draws the left side, from (0.28, 0.88) back up to (0.2, 0.35).
    path.closeSubpath();
    p.drawPath(path);
    // This is the upper half of an ellipse whose middle is at 0.325 of the height, so the handle's
    // ends come down just above the rim at 0.35.
    p.drawArc(QRectF(at(r, 0.25, 0.1), at(r, 0.65, 0.55)), 0, 180 * 16);
    p.drawLine(at(r, 0.82, 0.5), at(r, 0.82, 0.7));
}

void watermark(QPainter& p, const QRectF& r)
{
    p.drawRoundedRect(QRectF(at(r, 0.1, 0.1), at(r, 0.9, 0.9)), 2, 2);
    p.drawEllipse(QRectF(at(r, 0.55, 0.55), at(r, 0.8, 0.8)));
}

void clock(QPainter& p, const QRectF& r)
{
    p.drawEllipse(QRectF(at(r, 0.1, 0.1), at(r, 0.9, 0.9)));
    // Both hands start at the centre: one goes straight up by a quarter of the side, the other
    // right and slightly down.
    p.drawLine(at(r, 0.5, 0.5), at(r, 0.5, 0.25));
    p.drawLine(at(r, 0.5, 0.5), at(r, 0.68, 0.6));
}

void megaphone(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(at(r, 0.12, 0.4));
    path.lineTo(at(r, 0.35, 0.4));
    path.lineTo(at(r, 0.85, 0.15));
    path.lineTo(at(r, 0.85, 0.85));
    path.lineTo(at(r, 0.35, 0.6));
    path.lineTo(at(r, 0.12, 0.6));
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(at(r, 0.3, 0.6), at(r, 0.38, 0.88));
}

void subtitles(QPainter& p, const QRectF& r)
{
    p.drawRoundedRect(QRectF(at(r, 0.08, 0.2), at(r, 0.92, 0.8)), 2, 2);
    p.drawLine(at(r, 0.22, 0.52), at(r, 0.5, 0.52));
    p.drawLine(at(r, 0.58, 0.52), at(r, 0.78, 0.52));
    p.drawLine(at(r, 0.22, 0.68), at(r, 0.78, 0.68));
}

void shape(QPainter& p, const QRectF& r)
{
    p.drawRect(QRectF(at(r, 0.1, 0.35), at(r, 0.6, 0.85)));
    p.drawEllipse(QRectF(at(r, 0.4, 0.1), at(r, 0.9, 0.6)));
}

} // namespace pc_layer_icons_parts
} // namespace

namespace pli = pc_layer_icons_parts;

void PcLayerIcons::paint(QPainter& p, const QRectF& box, double size, const QColor& ink, PcLayerIcon icon)
{
    const auto glyph = [&](ZqIcon::Glyph g) { ZqIcon(g).paint(p, box, size, ink); };
    // These icons are complete drawings that take the box and size directly, so they return before
    // the painter is saved. An icon not listed here goes on to the second switch.
    switch (icon) {
    case PcLayerIcon::camera:
        return glyph(ZqIcon::Glyph::camera);
    case PcLayerIcon::picture:
        return glyph(ZqIcon::Glyph::image);
    case PcLayerIcon::layers:
        return glyph(ZqIcon::Glyph::layers);
    case PcLayerIcon::text:
        return glyph(ZqIcon::Glyph::text);
    case PcLayerIcon::drop:
        return PcGlyphs::drop(p, box, size, ink);
    default:
        break;
    }
    // The stroke settings below must not leak into what the caller draws next, so each path from
    // here has to reach the restore() at the end.
    p.save();
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    switch (icon) {
    case PcLayerIcon::film:
        pli::film(p, r);
        break;
    case PcLayerIcon::emptyBox:
        p.drawRect(QRectF(pli::at(r, 0.15, 0.15), pli::at(r, 0.85, 0.85)));
        break;
    case PcLayerIcon::shape:
        pli::shape(p, r);
        break;
    case PcLayerIcon::table:
        pli::table(p, r);
        break;
    case PcLayerIcon::wallpaper:
        pli::wallpaper(p, r);
        break;
    case PcLayerIcon::sticker:
        pli::face(p, r);
        break;
    case PcLayerIcon::paintBucket:
        pli::bucket(p, r);
        break;
    case PcLayerIcon::watermark:
        pli::watermark(p, r);
        break;
    case PcLayerIcon::clock:
        pli::clock(p, r);
        break;
    case PcLayerIcon::megaphone:
        pli::megaphone(p, r);
        break;
    // Subtitles have no case of their own. An icon added to the enum without a case in either
    // switch is drawn as subtitles too.
    default:
        pli::subtitles(p, r);
        break;
    }
    p.restore();
}

void PcLayerIcons::grip(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The dots are filled and have no outline, so their radius is exactly `dot`: at size 16 that
    // is 2 px, with centres 4.8 px apart both ways and a gap of 0.8 px between neighbours.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const QRectF r = PcGlyphs::square(box, size);
    const double dot = size / 8;
    for (double fx : {0.35, 0.65})
        for (double fy : {0.2, 0.5, 0.8})
            p.drawEllipse(pli::at(r, fx, fy), dot, dot);
    p.restore();
}

void PcLayerIcons::globe(QPainter& p, const QRectF& box, double size, const QColor& ink)
{
    p.save();
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    p.drawEllipse(QRectF(pli::at(r, 0.08, 0.08), pli::at(r, 0.92, 0.92)));
    // The narrow ellipse has the full height of the outer one and stands for the meridians; the
    // line after it is the equator.
    p.drawEllipse(QRectF(pli::at(r, 0.32, 0.08), pli::at(r, 0.68, 0.92)));
    p.drawLine(pli::at(r, 0.08, 0.5), pli::at(r, 0.92, 0.5));
    p.restore();
}

void PcLayerIcons::eye(QPainter& p, const QRectF& box, double size, const QColor& ink, bool open)
{
    p.save();
    const QRectF r = PcGlyphs::square(box, size);
    PcGlyphs::strokeWith(p, ink, size);
    QPainterPath lid;
    lid.moveTo(pli::at(r, 0.05, 0.5));
    // A quadratic curve reaches only halfway to its control point: with the control at 0.05 the
    // lid peaks at 0.275, and the lower one mirrors it at 0.725. The pupil, 0.14 in radius, fits
    // between them.
    lid.quadTo(pli::at(r, 0.5, 0.05), pli::at(r, 0.95, 0.5));
    lid.quadTo(pli::at(r, 0.5, 0.95), pli::at(r, 0.05, 0.5));
    p.drawPath(lid);
    p.drawEllipse(r.center(), size * 0.14, size * 0.14);
    if (!open)
        p.drawLine(pli::at(r, 0.12, 0.88), pli::at(r, 0.88, 0.12));
    p.restore();
}
