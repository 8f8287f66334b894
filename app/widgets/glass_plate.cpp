/*
 * Draws glass plates in layers: shadows first, then the opaque gradient that hides their middle,
 * then the light lines. colours holds the numbers for each look and theme, and both paint and
 * paintRim read them from there. Shadows come from small pixmaps kept in the pixmap cache and
 * stretched to the plate. The rim is a separate call, so a caller can put content between plate
 * and rim.
 */
#include "app/widgets/glass_plate.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace {
constexpr double kRadius = 8;

// A blurred rounded rectangle of `blur` as a nine-patch source: corners of size
// radius + 2 * blur, a one-pixel stretchable middle.
QPixmap shadowPatch(double blur, double alpha)
{
    // Blur and alpha are the only inputs that change the picture, as the radius is a constant; one
    // that varied would have to join the key.
    const QString key = QStringLiteral("glass-shadow-%1-%2").arg(blur).arg(alpha);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // A blur of 7 gives corners of 8 + 14 = 22 and a side of 45, with the single stretchable pixel
    // at index 22.
    const int edge = int(std::ceil(kRadius + 2 * blur));
    const int side = 2 * edge + 1;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // A cheap blur: concentric rounded rectangles of falling alpha.
        const int steps = std::max(1, int(blur));
        // The layers overlap, so darkness builds up inwards. With blur 7 and alpha 0.18 there are
        // 8 layers of alpha 5 each: the widest reaches 7 px beyond the plate's outline, the last
        // lies exactly on it.
        for (int i = steps; i >= 0; --i) {
            const double grow = blur * (double(i) / steps);
            QPainterPath path;
            const double inset = 2 * blur - grow;
            path.addRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), kRadius + grow, kRadius + grow);
            p.fillPath(path, QColor(0, 0, 0, int(255 * alpha / (steps + 1))));
        }
    }
    cached = QPixmap::fromImage(img);
    QPixmapCache::insert(key, cached);
    return cached;
}

void drawShadow(QPainter& p, const QRectF& plate, double dy, double blur, double alpha)
{
    const QPixmap patch = shadowPatch(blur, alpha);
    // Gets the corner size back from the patch, 22 from a width of 45, so it always matches the
    // picture that was drawn.
    const int edge = (patch.width() - 1) / 2;
    // The patch has its outline 2 * blur inside its border; growing the plate by the same amount
    // puts the shadow's outline on the plate's.
    const QRectF target = plate.translated(0, dy).adjusted(-2 * blur, -2 * blur, 2 * blur, 2 * blur);
    const double e = edge;
    const QRectF t = target;
    const auto piece = [&](QRectF dst, QRectF src) {
        // On a plate smaller than its two corners the stretched pieces come out with no or
        // negative size and are left out.
        if (dst.width() > 0 && dst.height() > 0)
            p.drawPixmap(dst, patch, src);
    };
    // The four corners are copied at their own size, so their rounding is not distorted.
    piece({t.left(), t.top(), e, e}, {0, 0, e, e});
    piece({t.right() - e, t.top(), e, e}, {e + 1, 0, e, e});
    piece({t.left(), t.bottom() - e, e, e}, {0, e + 1, e, e});
    piece({t.right() - e, t.bottom() - e, e, e}, {e + 1, e + 1, e, e});
    // The edges stretch the one middle column or row, along which the shadow does not change.
    piece({t.left() + e, t.top(), t.width() - 2 * e, e}, {e, 0, 1, e});
    piece({t.left() + e, t.bottom() - e, t.width() - 2 * e, e}, {e, e + 1, 1, e});
    piece({t.left(), t.top() + e, e, t.height() - 2 * e}, {0, e, e, 1});
    piece({t.right() - e, t.top() + e, e, t.height() - 2 * e}, {e + 1, e, e, 1});
    piece({t.left() + e, t.top() + e, t.width() - 2 * e, t.height() - 2 * e}, {e, e, 1, 1});
}
} // namespace

GlassPlate::Colours GlassPlate::colours(Look look, bool dark)
{
    Colours c;
    c.top = dark ? QColor(0xFF3A3A3Cu) : QColor(0xFFEEEEF0u);
    c.bottom = dark ? QColor(0xFF2C2C2Eu) : QColor(0xFFDCDCE0u);
    // The opacities become alpha 20 in the dark and 191 in the light.
    c.rim = QColor(255, 255, 255, int(255 * (dark ? 0.08 : 0.75)));
    if (look == Look::mould) {
        c.highlight = dark ? std::array<double, 5>{0, .30, .35, .20, 0} : std::array<double, 5>{0, .85, .95, .60, 0};
        c.side = dark ? std::array<double, 3>{0, .15, 0} : std::array<double, 3>{0, .50, 0};
        c.shadows = {Colours::Shadow{7, 14, dark ? .55 : .18}, Colours::Shadow{3, 6, dark ? .30 : .08}};
        c.shadowCount = 2;
    } else {
        c.highlight = dark ? std::array<double, 5>{0, .25, .30, .15, 0} : std::array<double, 5>{0, .80, .90, .50, 0};
        c.side = {0, 0, 0};
        // The second entry only fills the array; shadowCount keeps the loop in paint away from it.
        c.shadows = {Colours::Shadow{5, 10, dark ? .40 : .12}, Colours::Shadow{0, 0, 0}};
        c.shadowCount = 1;
    }
    return c;
}

void GlassPlate::paint(QPainter& p, const QRectF& plate, Look look, bool dark)
{
    const Colours c = colours(look, dark);
    // The painter belongs to the caller, who goes on drawing with it, so its state is put back at
    // the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The table gives the full blur while drawShadow takes the reach to one side, hence the half:
    // 14 becomes 7.
    for (int i = 0; i < c.shadowCount; ++i)
        drawShadow(p, plate, c.shadows[i].dy, c.shadows[i].blur / 2, c.shadows[i].alpha);
    QPainterPath path;
    path.addRoundedRect(plate, kRadius, kRadius);
    QLinearGradient g(plate.topLeft(), plate.bottomLeft());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.fillPath(path, g);

    const double h = look == Look::mould ? 1.5 : 1.2;
    // Starts and ends 6 px inside the plate, as the line below does, so the five stops spread over
    // exactly its length and both ends fade to nothing.
    QLinearGradient top(plate.left() + 6, 0, plate.right() - 6, 0);
    for (int i = 0; i < 5; ++i)
        top.setColorAt(i / 4.0, QColor(255, 255, 255, int(255 * c.highlight[i])));
    QPainterPath topLine;
    topLine.addRoundedRect(QRectF(plate.left() + 6, plate.top(), plate.width() - 12, h), 1, 1);
    p.fillPath(topLine, top);
    if (look == Look::mould) {
        QLinearGradient side(0, plate.top() + 6, 0, plate.bottom() - 6);
        for (int i = 0; i < 3; ++i)
            side.setColorAt(i / 2.0, QColor(255, 255, 255, int(255 * c.side[i])));
        QPainterPath sideLine;
        sideLine.addRoundedRect(QRectF(plate.left(), plate.top() + 6, 1.2, plate.height() - 12), 1, 1);
        p.fillPath(sideLine, side);
    }
    p.restore();
}

void GlassPlate::paintRim(QPainter& p, const QRectF& plate, Look look, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colours(look, dark).rim, 1));
    p.setBrush(Qt::NoBrush);
    // A pen of 1 px is centred on its path, so half a pixel inwards keeps the whole stroke inside
    // the plate.
    p.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.restore();
}
