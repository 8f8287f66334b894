/*
 * Paints shape items with QPainter and bakes them to PNG files named after their content. A bake
 * first turns the shape, size and scale into a plan, reads the drawing cache on the calling
 * thread, then paints and writes on a small worker pool. Painting splits in two: icons and vector
 * art fit into an inset box, while the other kinds become a path that gets glow, shadow, fill and
 * stroke passes in that order. Reasons for refused drawings are kept in a mutex-guarded table
 * under the plan's key, where the UI thread can look them up.
 */
#include "app/services/live/live_shape_renderer.h"

#include "app/data/icon_font_glyphs.h"
#include "app/services/live/live_box_blur.h"
#include "app/services/live/live_svg.h"
#include "app/utils/app_dirs.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QHash>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// A finite number, else `fallback`.
double shapeFinite(double v, double fallback = 0)
{
    return std::isfinite(v) ? v : fallback;
}

// Takes the low 32 bits as 0xAARRGGBB, so a colour stored as a negative or a large positive 64-bit
// number gives the same result.
QColor shapeColor(std::int64_t argb)
{
    return QColor::fromRgba(static_cast<QRgb>(static_cast<std::uint32_t>(argb)));
}

// The locale-free shortest text of a number; "-0" is written "0".
QString shapeNumberText(double v)
{
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    // The shortest form of a double needs at most 24 characters, as in "-1.7976931348623157e+308",
    // so the conversion cannot run out of room and its error code is not read.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

// Style numbers bounded by the picture's long side, so a hostile scene book cannot ask
// for kilometre-wide strokes, blurs or offsets.
struct ShapeBounds {
    // The longer side must be set and not negative, or the clamps below get a lower limit above
    // the upper one. With side 100 a stroke of 500 becomes 200 and an offset of -300 becomes -100;
    // a value that is not finite becomes 0.
    double side = 0;
    double stroke(double w) const { return std::clamp(shapeFinite(w), 0.0, 2 * side); }
    double offset(double d) const { return std::clamp(shapeFinite(d), -side, side); }
    double length(double b) const { return std::clamp(shapeFinite(b), 0.0, side); }
};

bool shapeIsLine(ShapeKind kind)
{
    return kind == ShapeKind::line || kind == ShapeKind::arrow;
}

// Null for a missing fill and for gradients and images, so callers must have a colour of their own
// to fall back on.
const SolidFill* shapeSolid(const ElementStyle& style)
{
    return style.fill ? std::get_if<SolidFill>(&style.fill->value) : nullptr;
}

// The device pixels per canvas unit: effect layers are made at that resolution.
double shapeDeviceScale(const QPainter& canvas)
{
    // The determinant is the area factor, so its root is the mean scale of both axes: a canvas
    // scaled by 2 has determinant 4 and gives 2. The cap of 8 limits layer sizes under strong
    // zoom, and a degenerate transform counts as 1.
    const double d = std::sqrt(std::abs(canvas.combinedTransform().determinant()));
    return std::isfinite(d) && d > 0 ? std::min(d, 8.0) : 1.0;
}

// Draws `draw` (given the one colour to use) into a layer of the canvas area
// (0, 0)..(w, h), blurs it with deviation `sigma` canvas units and lays it on the canvas.
void shapeEffect(QPainter& canvas, double w, double h, QColor color, double sigma,
                 const std::function<void(QPainter&, QColor)>& draw)
{
    const double ds = shapeDeviceScale(canvas);
    const int radius = LiveBoxBlur::radiusFor(sigma * ds);
    // Too little blur to show at this resolution: the drawing goes straight to the canvas and no
    // layer is allocated.
    if (radius < 1) {
        draw(canvas, color);
        return;
    }
    const int lw = std::clamp(int(std::ceil(w * ds)), 1, 8192);
    const int lh = std::clamp(int(std::ceil(h * ds)), 1, 8192);
    QImage layer(lw, lh, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    {
        // The scope ends the layer's painter before the pixels are blurred. The scale is the
        // rounded layer size over the canvas size, not `ds`, so the drawing fills the layer
        // exactly: a width of 100.5 at scale 1 gives 101 pixels and a factor of about 1.005.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, true);
        lp.scale(lw / w, lh / h);
        draw(lp, color);
    }
    LiveBoxBlur::blur(layer, radius);
    canvas.drawImage(QRectF(0, 0, w, h), layer);
}

// Everything one path shape needs for its passes.
struct ShapeGeometry {
    QPainterPath outline;
    QPainterPath head;   // arrows only
    bool filled = false;
    bool stroked = false;
    double strokeWidth = 0;
};

// Draws the shape's silhouette in one colour for glow and shadow. The stroke here is unbroken with
// round caps and joins, whatever dash, cap or join the shape itself has.
void shapeSolidPass(QPainter& canvas, const ShapeGeometry& g, double w, double h, QColor color, double sigma)
{
    shapeEffect(canvas, w, h, color, sigma, [&g](QPainter& p, QColor c) {
        if (g.filled)
            p.fillPath(g.outline, c);
        if (g.stroked)
            p.strokePath(g.outline, QPen(c, g.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (!g.head.isEmpty())
            p.fillPath(g.head, c);
    });
}

QGradientStops shapeStops(const std::vector<GradientStop>& stops)
{
    QGradientStops out;
    for (const GradientStop& stop : stops)
        out.append({std::clamp(shapeFinite(stop.position), 0.0, 1.0), shapeColor(stop.color)});
    return out;
}

void shapeFillPass(QPainter& canvas, const QPainterPath& outline, const ElementFill& fill, const QRectF& box)
{
    if (const auto* solid = std::get_if<SolidFill>(&fill.value)) {
        canvas.fillPath(outline, shapeColor(solid->color));
    } else if (const auto* linear = std::get_if<LinearFill>(&fill.value)) {
        const double a = shapeFinite(linear->angle) * std::numbers::pi / 180;
        const double c = std::cos(a), n = std::sin(a);
        // Half the box's extent along the gradient direction, so the first and last stops fall on
        // the outermost corners. A 200 by 100 box gives 100 at 0 degrees, 50 at 90 and about 106
        // at 45. As y grows downwards, 90 degrees runs from top to bottom.
        const double half = (box.width() * std::abs(c) + box.height() * std::abs(n)) / 2;
        const QPointF centre = box.center();
        QLinearGradient g(centre - half * QPointF(c, n), centre + half * QPointF(c, n));
        g.setStops(shapeStops(linear->stops));
        g.setSpread(QGradient::PadSpread);
        canvas.fillPath(outline, g);
    } else if (const auto* radial = std::get_if<RadialFill>(&fill.value)) {
        // The centre is a fraction of the box and the radius a fraction of its longer side: 0.5 in
        // a 200 by 100 box is a radius of 100 units, which reaches past the top and bottom edges.
        const QPointF centre(box.left() + shapeFinite(radial->cx, 0.5) * box.width(),
                             box.top() + shapeFinite(radial->cy, 0.5) * box.height());
        QRadialGradient g(centre, std::max(0.0, shapeFinite(radial->radius, 0.5)) * std::max(box.width(), box.height()));
        g.setStops(shapeStops(radial->stops));
        g.setSpread(QGradient::PadSpread);
        canvas.fillPath(outline, g);
    }
}

Qt::PenCapStyle shapeCap(const ShapeSpec& spec)
{
    const LineCap cap = spec.style.stroke ? spec.style.stroke->cap : LineCap::butt;
    if (cap == LineCap::square)
        return Qt::SquareCap;
    // Lines and arrows get round ends even when the style asks for butt caps; only an explicit
    // square cap overrides that.
    if (cap == LineCap::round || shapeIsLine(spec.kind))
        return Qt::RoundCap;
    return Qt::FlatCap;
}

Qt::PenJoinStyle shapeJoin(const ShapeSpec& spec)
{
    if (!spec.style.stroke)
        return Qt::MiterJoin;
    switch (spec.style.stroke->join) {
    case LineJoin::round:
        return Qt::RoundJoin;
    case LineJoin::bevel:
        return Qt::BevelJoin;
    case LineJoin::miter:
        break;
    }
    return Qt::MiterJoin;
}

// The glow's colour: its alpha times the strength.
QColor shapeGlowColor(const ElementGlow& glow)
{
    QColor c = shapeColor(glow.color);
    // An alpha of 200 at strength 0.5 becomes 100, and at strength 2 it stops at 255. A strength
    // that is not finite makes the glow fully transparent.
    c.setAlpha(std::clamp(int(std::lround(c.alpha() * shapeFinite(glow.strength))), 0, 255));
    return c;
}

// The inset of icons and vectors: room for their shadow and glow.
double shapeArtInset(const ShapeSpec& spec, double w, double h, double s, const ShapeBounds& bound)
{
    // Takes the larger of the shadow's reach (blur plus its longer offset) and the glow's blur.
    // With s = 1, a shadow of blur 10 offset by 4 and 6 needs 16 and a glow of blur 20 needs 20,
    // so the inset is 20.
    double p = 0;
    if (const auto& sh = spec.style.shadow)
        p = std::max(0.0, bound.length(sh->blur * s)
                              + std::max(std::abs(bound.offset(sh->dx * s)), std::abs(bound.offset(sh->dy * s))));
    if (const auto& gl = spec.style.glow)
        p = std::max(p, bound.length(gl->blur * s));
    // The cap keeps the short side of the inner box at 2 units or more: a 30 by 100 picture allows
    // an inset of 14 at most.
    return std::min(p, std::min(w, h) / 2 - 1);
}

// A text shadow's blur radius r as a Gaussian deviation.
double shapeTextSigma(double r)
{
    return r > 0 ? 0.57735 * r + 0.5 : 0;
}

void shapePaintIcon(QPainter& canvas, const ShapeSpec& spec, double w, double h, double s, const QRectF& box,
                    const ShapeBounds& bound)
{
    if (spec.icon == 0)
        return;
    // Icons without an entry in the glyph table are taken as code points themselves. Numbers
    // beyond the Unicode range are dropped below, before they reach the string conversion.
    const char32_t code = iconFontCodePoint(spec.icon).value_or(static_cast<char32_t>(spec.icon));
    if (code > 0x10FFFF)
        return;
    const QString glyph = QString::fromUcs4(&code, 1);
    QFont font(iconFontFamily());
    // Qt accepts only whole pixel sizes above zero, so the size is rounded down to stay within the
    // box and held at 1 or more.
    font.setPixelSize(std::max(1, int(std::floor(std::min(box.width(), box.height())))));
    // Without this a glyph the icon font lacks would be drawn from some other installed font.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(glyph);
    // Centres the font's line height, not the glyph's ink. With the centre at 50, ascent 40 and
    // descent 10, the baseline is 50 - 25 + 40 = 65 and the line spans 25 to 75.
    const double baseline = box.center().y() - (metrics.ascent() + metrics.descent()) / 2 + metrics.ascent();
    const QPointF at(box.center().x() - advance / 2, baseline);
    const SolidFill* tint = shapeSolid(spec.style);
    const QColor ink = tint ? shapeColor(tint->color) : QColor(Qt::white);
    // Builds a drawing function for one origin. Font and glyph are held by reference, so the
    // result must be used before this method returns, as the calls below do.
    auto drawGlyph = [&](QPointF origin) {
        return [&font, &glyph, origin](QPainter& p, QColor c) {
            p.setFont(font);
            p.setPen(c);
            p.drawText(origin, glyph);
        };
    };
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    if (const auto& gl = spec.style.glow)
        shapeEffect(canvas, w, h, shapeGlowColor(*gl), shapeTextSigma(bound.length(gl->blur * s)), drawGlyph(at));
    if (const auto& sh = spec.style.shadow) {
        // The offset is added to the glyph's origin inside the effect layer, which covers just the
        // picture's area; the inset of the box is what leaves room for the shifted glyph.
        const QPointF offset(bound.offset(sh->dx * s), bound.offset(sh->dy * s));
        shapeEffect(canvas, w, h, shapeColor(sh->color), shapeTextSigma(bound.length(sh->blur * s)),
                    drawGlyph(at + offset));
    }
    drawGlyph(at)(canvas, ink);
    canvas.restore();
}

// Vector art is drawn without anti-aliasing into a larger layer and scaled down: the
// anti-aliased fill of one complex path costs far more than its size.
// False when the art was refused or ran past its paint deadline: nothing is drawn then.
bool shapePaintVector(QPainter& canvas, const ShapeSpec& spec, double w, double h, double s, const QRectF& box,
                      const ShapeBounds& bound, const LiveSvg& art, QString* refusal)
{
    const double ds = shapeDeviceScale(canvas);
    const int outW = std::clamp(int(std::ceil(w * ds)), 1, 8192);
    const int outH = std::clamp(int(std::ceil(h * ds)), 1, 8192);
    // Small pictures get 4 by 4 samples per pixel, larger ones 2 by 2. The loop lowers the factor
    // until the layer fits into 8192 pixels: 200 is drawn at 800, while 5000 would need 10000 and
    // so stays at 5000.
    int factor = std::max(outW, outH) < 256 ? 4 : 2;
    while (factor > 1 && std::max(outW, outH) * factor > 8192)
        --factor;
    QImage layer(outW * factor, outH * factor, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return true;
    layer.fill(Qt::transparent);
    // One deadline for every pass of the picture.
    const CpuDeadline deadline(LiveSvg::kPaintDeadlineMs);
    {
        QPainter lp(&layer);
        lp.scale(layer.width() / w, layer.height() / h);
        bool painted = true;
        if (const auto& gl = spec.style.glow)
            painted = art.draw(lp, box, LiveSvgPaint{shapeGlowColor(*gl).rgba(), bound.length(gl->blur * s) / 2}, std::nullopt, false,
                     deadline);
        if (const auto& sh = spec.style.shadow) {
            lp.save();
            lp.translate(bound.offset(sh->dx * s), bound.offset(sh->dy * s));
            // The draw call stands before `&& painted`, so this pass runs even after a failed glow
            // and the earlier failure is still kept.
            painted = art.draw(lp, box, LiveSvgPaint{shapeColor(sh->color).rgba(), std::max(bound.length(sh->blur * s) / 2, 0.1)},
                     std::nullopt, false, deadline) && painted;
            lp.restore();
        }
        const SolidFill* tint = shapeSolid(spec.style);
        painted = art.draw(lp, box, std::nullopt,
                 tint ? std::optional<QRgb>(static_cast<QRgb>(static_cast<std::uint32_t>(tint->color))) : std::nullopt,
                 false, deadline) && painted;
        if (!painted) {
            // The reason depends on the size the art was drawn at, so its longer side is passed in
            // layer pixels: a box of 80 in a width of 100 on a 400 pixel layer counts as 320. The
            // canvas has not been touched yet at this point.
            if (refusal)
                *refusal = art.drawRefusal(std::max(box.width() * layer.width() / w, box.height() * layer.height() / h),
                                           false);
            return false;
        }
    }
    // Averaging the samples while scaling down is what smooths the edges.
    const QImage shown = factor > 1 ? layer.scaled(outW, outH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : layer;
    canvas.drawImage(QRectF(0, 0, w, h), shown);
    return true;
}

// Shared path of icons and vector art. False comes only from a vector drawing that failed to
// paint; an icon, or a vector shape without a parsed drawing, answers true.
bool shapePaintArt(QPainter& canvas, const ShapeSpec& spec, double w, double h, double s, const LiveSvg* art,
                   QString* refusal)
{
    const ShapeBounds bound{std::max(w, h)};
    const double p = shapeArtInset(spec, w, h, s, bound);
    const QRectF box(p, p, w - 2 * p, h - 2 * p);
    if (!(box.width() > 0) || !(box.height() > 0))
        return true;
    if (spec.kind == ShapeKind::icon)
        shapePaintIcon(canvas, spec, w, h, s, box, bound);
    else if (art)
        return shapePaintVector(canvas, spec, w, h, s, box, bound, *art, refusal);
    return true;
}

// The threads bakes paint on: two, so a drawing that runs to its paint deadline never
// holds up the others, and few, so bakes leave the cores the UI and the engine need.
QThreadPool& shapeBakePool()
{
    // Created on first use and not deleted, so the program's exit does not run the pool's
    // destructor, which would wait for a running bake.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// Why the last bake of each picture key drew no art, for the screen that asked for it.
// Bakes run on the bake workers, the screens ask on the UI thread.
class ShapeBakeRefusals {
public:
    void note(const QString& key, const QString& reason)
    {
        // An empty reason clears the entry, so a later success removes an old refusal. Once 256
        // keys are held new ones are dropped, though known keys can still be updated.
        const QMutexLocker lock(&mutex_);
        if (reason.isEmpty())
            reasons_.remove(key);
        else if (reasons_.size() < kKept || reasons_.contains(key))
            reasons_.insert(key, reason);
    }
    QString of(const QString& key) const
    {
        const QMutexLocker lock(&mutex_);
        return reasons_.value(key);
    }

private:
    static constexpr qsizetype kKept = 256;
    mutable QMutex mutex_;
    QHash<QString, QString> reasons_;
};

ShapeBakeRefusals& shapeBakeRefusals()
{
    static ShapeBakeRefusals refusals;
    return refusals;
}

bool shapeBakeCancelled(const LiveShapeBakeCancel& cancelled)
{
    // A null flag means the bake cannot be cancelled.
    return cancelled && cancelled->load();
}

// The piece of a polygon between lengths a and b along it (cumulative lengths given).
QPolygonF shapePolygonPiece(const QPolygonF& poly, const std::vector<double>& at, double a, double b)
{
    QPolygonF piece;
    auto pointAt = [&](double t) {
        // Finds the segment holding length t and interpolates within it. With points at lengths 0,
        // 10 and 30, t = 20 gives i = 2 and f = 0.5. The clamp keeps both i and i - 1 valid when t
        // is the full length, and a segment of no length answers its start.
        const auto it = std::upper_bound(at.begin(), at.end(), t);
        const std::size_t i = std::clamp<std::size_t>(std::size_t(it - at.begin()), 1, at.size() - 1);
        const double seg = at[i] - at[i - 1];
        const double f = seg > 0 ? (t - at[i - 1]) / seg : 0;
        return poly[int(i - 1)] + (poly[int(i)] - poly[int(i - 1)]) * std::clamp(f, 0.0, 1.0);
    };
    piece << pointAt(a);
    // Adds the corners strictly between a and b, so a dash bends with the path. For 5 to 20 in the
    // example above that is just the point at length 10.
    for (std::size_t i = std::size_t(std::upper_bound(at.begin(), at.end(), a) - at.begin()); i < at.size() && at[i] < b; ++i)
        piece << poly[int(i)];
    piece << pointAt(std::min(b, at.back()));
    return piece;
}

} // namespace

QPainterPath LiveShapeRenderer::outline(const ShapeSpec& spec, const QRectF& b, double s)
{
    QPainterPath path;
    switch (spec.kind) {
    case ShapeKind::rect: {
        // Radii end at half the short side, so two neighbouring corners cannot overlap: in a 100
        // by 40 box a radius of 30 becomes 20.
        const double limit = std::min(b.width(), b.height()) / 2;
        auto r = [&](double v) { return std::clamp(shapeFinite(v * s), 0.0, limit); };
        const CornerRadii& c = spec.style.radius;
        const double tl = r(c.topLeft), tr = r(c.topRight), br = r(c.bottomRight), bl = r(c.bottomLeft);
        path.moveTo(b.left() + tl, b.top());
        path.lineTo(b.right() - tr, b.top());
        // Qt counts arc angles anticlockwise from three o'clock, so starting at 90 with a sweep of
        // -90 goes from the top of the corner's circle to its right. The other corners continue
        // clockwise in the same way.
        if (tr > 0)
            path.arcTo(b.right() - 2 * tr, b.top(), 2 * tr, 2 * tr, 90, -90);
        path.lineTo(b.right(), b.bottom() - br);
        if (br > 0)
            path.arcTo(b.right() - 2 * br, b.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
        path.lineTo(b.left() + bl, b.bottom());
        if (bl > 0)
            path.arcTo(b.left(), b.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
        path.lineTo(b.left(), b.top() + tl);
        if (tl > 0)
            path.arcTo(b.left(), b.top(), 2 * tl, 2 * tl, 180, -90);
        path.closeSubpath();
        break;
    }
    case ShapeKind::ellipse:
        path.addEllipse(b);
        break;
    case ShapeKind::line:
    case ShapeKind::arrow: {
        const auto [start, end] = lineEnds(spec, b);
        path.moveTo(start);
        path.lineTo(end);
        break;
    }
    case ShapeKind::triangle:
        path.moveTo(b.center().x(), b.top());
        path.lineTo(b.bottomRight());
        path.lineTo(b.bottomLeft());
        path.closeSubpath();
        break;
    case ShapeKind::polygon:
    case ShapeKind::star: {
        const int n = std::clamp(spec.sides, 3, 12);
        const bool star = spec.kind == ShapeKind::star;
        const int count = star ? 2 * n : n;
        for (int i = 0; i < count; ++i) {
            // Subtracting a quarter turn puts vertex 0 at the top. A star of 5 has 10 vertices 36
            // degrees apart, and the odd ones are drawn towards the centre by `inner`. Width and
            // height scale apart, so a box that is not square stretches the figure.
            const double theta = 2 * std::numbers::pi * i / count - std::numbers::pi / 2;
            const double f = star && (i % 2 == 1) ? shapeFinite(spec.inner, 0.45) : 1.0;
            const QPointF v(b.center().x() + std::cos(theta) * b.width() / 2 * f,
                            b.center().y() + std::sin(theta) * b.height() / 2 * f);
            if (i == 0)
                path.moveTo(v);
            else
                path.lineTo(v);
        }
        path.closeSubpath();
        break;
    }
    case ShapeKind::icon:
    case ShapeKind::svg:
        break;
    }
    return path;
}

// Both the outline and the arrow head take their ends from here, which keeps the head on the
// line's tip and in its direction.
std::pair<QPointF, QPointF> LiveShapeRenderer::lineEnds(const ShapeSpec& spec, const QRectF& box)
{
    if (spec.diagonal)
        return {box.topLeft(), box.bottomRight()};
    return {QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y())};
}

QPainterPath LiveShapeRenderer::arrowHead(const ShapeSpec& spec, const QRectF& box, double strokeWidth)
{
    const auto [start, end] = lineEnds(spec, box);
    const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
    // The head grows with the stroke but has a minimum: a stroke of 5 gives length 16 and half
    // width 9.92, a stroke of 2 gives 10 and 6.2. The tip lies exactly on the line's end.
    const double length = std::max(3.2 * strokeWidth, 10.0);
    const double half = 0.62 * length;
    const QPointF along(std::cos(theta), std::sin(theta));
    const QPointF across(-std::sin(theta), std::cos(theta));
    const QPointF base = end - length * along;
    QPainterPath head;
    head.moveTo(end);
    head.lineTo(base + half * across);
    head.lineTo(base - half * across);
    head.closeSubpath();
    return head;
}

QPainterPath LiveShapeRenderer::dashed(const QPainterPath& path, const std::vector<double>& dash, double s)
{
    if (dash.size() < 2)
        return path;
    std::vector<double> lengths;
    lengths.reserve(dash.size());
    // The minimum of 1 is needed for the loop below to finish: with dash lengths of zero `d` would
    // not advance.
    for (double d : dash)
        lengths.push_back(std::max(shapeFinite(d * s), 1.0));
    QPainterPath out;
    // Curves are flattened to polygons first, and the pattern starts afresh on each subpath.
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        if (poly.size() < 2)
            continue;
        std::vector<double> at(std::size_t(poly.size()), 0.0);
        for (int i = 1; i < poly.size(); ++i)
            at[std::size_t(i)] = at[std::size_t(i - 1)] + QLineF(poly[i - 1], poly[i]).length();
        const double total = at.back();
        double d = 0;
        // Even steps draw and odd steps skip. With lengths 10 and 5 on a path of 25, the pieces
        // are 0 to 10 and 15 to 25. An odd number of lengths swaps dashes and gaps on each round,
        // since the parity follows `i` and not the index in the list.
        for (std::size_t i = 0; d < total; ++i) {
            const double len = lengths[i % lengths.size()];
            if (i % 2 == 0)
                out.addPolygon(shapePolygonPiece(poly, at, d, d + len));
            d += len;
        }
    }
    return out;
}

// Parses the drawing through the cache, so it belongs on the UI thread; workers call `paintParsed`
// with a drawing parsed beforehand.
void LiveShapeRenderer::paint(QPainter& canvas, const ShapeSpec& spec, double width, double height, double s)
{
    std::shared_ptr<const LiveSvg> art = spec.kind == ShapeKind::svg ? LiveSvg::parse(spec.svg) : nullptr;
    paintParsed(canvas, spec, width, height, s, art.get());
}

// The painting shared by `paint` and the bakes. Sizes that cannot be painted answer true without
// drawing, and the exits after `save` restore the canvas state.
bool LiveShapeRenderer::paintParsed(QPainter& canvas, const ShapeSpec& spec, double W, double H, double s,
                                    const LiveSvg* art, QString* refusal)
{
    if (!canvas.isActive() || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H) || !std::isfinite(s))
        return true;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    if (spec.kind == ShapeKind::icon || spec.kind == ShapeKind::svg) {
        const bool painted = shapePaintArt(canvas, spec, W, H, s, art, refusal);
        canvas.restore();
        return painted;
    }
    const ShapeBounds bound{std::max(W, H)};
    const ElementStyle& st = spec.style;
    const bool line = shapeIsLine(spec.kind);
    double w = st.stroke ? bound.stroke(st.stroke->width * s) : 0;
    // The stroke is centred on the outline, so half of it lies outside. The inset is the largest
    // need of stroke, shadow, glow and arrow head, not their sum: a stroke of 10 with a glow of 20
    // gives 20.
    double p = w / 2;
    if (st.shadow)
        p = std::max(p, bound.length(st.shadow->blur * s)
                            + std::max(std::abs(bound.offset(st.shadow->dx * s)), std::abs(bound.offset(st.shadow->dy * s))));
    if (st.glow)
        p = std::max(p, bound.length(st.glow->blur * s));
    if (spec.kind == ShapeKind::arrow)
        p = std::max(p, 1.6 * w);
    p = std::min(p, std::min(W, H) / 2 - 1);
    const QRectF box(p, p, W - 2 * p, H - 2 * p);
    if (!(box.width() > 0) || !(box.height() > 0)) {
        canvas.restore();
        return true;
    }
    ShapeGeometry g;
    g.outline = outline(spec, box, s);
    g.filled = !line && st.fill && !std::holds_alternative<ImageFill>(st.fill->value);
    // A line without a usable stroke would be invisible, so it gets a thickness of its own: 4 at s
    // = 1, and the minimum of 2 at s = 0.25.
    if (line && !(w > 0))
        w = std::max(4 * s, 2.0);
    g.strokeWidth = w;
    g.stroked = w > 0 && (st.stroke || line);
    if (spec.kind == ShapeKind::arrow && g.stroked)
        g.head = arrowHead(spec, box, w);
    const SolidFill* solid = shapeSolid(st);
    const QColor strokeColor = st.stroke ? shapeColor(st.stroke->color) : solid ? shapeColor(solid->color) : QColor(Qt::white);

    if (st.glow)
        shapeSolidPass(canvas, g, W, H, shapeGlowColor(*st.glow), bound.length(st.glow->blur * s / 2));
    if (st.shadow) {
        canvas.save();
        // Moving the canvas shifts the finished layer as a whole, so the shadow is not cut off at
        // the layer's edge by its offset.
        canvas.translate(bound.offset(st.shadow->dx * s), bound.offset(st.shadow->dy * s));
        shapeSolidPass(canvas, g, W, H, shapeColor(st.shadow->color), std::max(bound.length(st.shadow->blur * s / 2), 0.1));
        canvas.restore();
    }
    if (g.filled)
        shapeFillPass(canvas, g.outline, *st.fill, box);
    if (g.stroked) {
        // Only the visible stroke is dashed. The path is already cut into pieces here, so the pen
        // stays solid and its caps apply to each dash.
        const QPainterPath drawn = st.stroke && st.stroke->dash.size() >= 2 ? dashed(g.outline, st.stroke->dash, s) : g.outline;
        canvas.strokePath(drawn, QPen(strokeColor, w, Qt::SolidLine, shapeCap(spec), shapeJoin(spec)));
        if (!g.head.isEmpty())
            canvas.fillPath(g.head, strokeColor);
    }
    canvas.restore();
    return true;
}

std::optional<LiveShapeBakePlan> LiveShapeRenderer::bakePlan(const ShapeSpec& spec, double W, double H, double s)
{
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H))
        return std::nullopt;
    // Oversized pictures shrink in proportion, and the style scale shrinks along with them: a side
    // of twice the limit gives k = 0.5, so s = 1 becomes 0.5 and strokes keep their share of the
    // picture.
    const double k = std::min(1.0, kMaxBakeSide / std::max(W, H));
    LiveShapeBakePlan plan;
    // std::lround rounds halves away from zero.
    plan.width = std::max(int(std::lround(W * k)), 2);
    plan.height = std::max(int(std::lround(H * k)), 2);
    plan.scale = s * k;
    // The key holds the rounded pixel size, so requests that round to the same size and scale
    // share one picture.
    plan.key = spec.signature(plan.width, plan.height) + QLatin1Char('|') + shapeNumberText(plan.scale);
    // Stored scenes keep this name as their picture: the hash must never change with a
    // toolkit version, and two shapes must not share a file.
    const QByteArray digest = QCryptographicHash::hash(plan.key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // The name joins 24 hex digits (96 bits) of the digest with the key's length, so keys of
    // different length get different names even if those digits agree.
    plan.fileName = QStringLiteral("shape_%1_%2.png").arg(QString::fromLatin1(digest)).arg(plan.key.size());
    return plan;
}

QString LiveShapeRenderer::bakeFolder()
{
    return QDir(AppDirs::files()).filePath(QStringLiteral("live_shapes"));
}

std::optional<QString> LiveShapeRenderer::bakeNow(const ShapeSpec& spec, const LiveShapeBakePlan& plan,
                                                  const QString& folder, std::shared_ptr<const LiveSvg> art,
                                                  const LiveShapeBakeCancel& cancelled)
{
    // Cancellation is looked at here, before any painting, and again before the file is written; a
    // paint under way is not interrupted by it.
    if (shapeBakeCancelled(cancelled) || !QDir().mkpath(folder))
        return std::nullopt;
    const QString target = QDir(folder).filePath(plan.fileName);
    // Pictures are written under a temporary name and renamed, so one that exists is whole.
    if (QFileInfo::exists(target))
        return target;
    QImage image(plan.width, plan.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    bool painted = false;
    QString refused;
    {
        // The scope ends the painter before the image is encoded.
        QPainter canvas(&image);
        painted = paintParsed(canvas, spec, plan.width, plan.height, plan.scale, art.get(), &refused);
    }
    // A cancelled bake leaves the table alone, so it neither adds nor clears a reason that a newer
    // bake may have set.
    if (!shapeBakeCancelled(cancelled))
        shapeBakeRefusals().note(plan.key, painted ? QString() : refused);
    if (!painted || shapeBakeCancelled(cancelled))
        return std::nullopt;
    // Until `commit` the data sits in a temporary file, which is discarded when opening, encoding
    // or committing fails, so a broken picture does not appear under the final name.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return std::nullopt;
    return target;
}

// Works out the same key as the bake, so it must be given the same shape, size and scale. The
// answer is empty when no refusal is recorded or the size is invalid.
QString LiveShapeRenderer::bakeRefusal(const ShapeSpec& spec, double width, double height, double s)
{
    const std::optional<LiveShapeBakePlan> plan = bakePlan(spec, width, height, s);
    return plan ? shapeBakeRefusals().of(plan->key) : QString();
}

QCoro::Task<std::optional<QString>> LiveShapeRenderer::bake(ShapeSpec spec, double width, double height, double s,
                                                            LiveShapeBakeCancel cancelled)
{
    const std::optional<LiveShapeBakePlan> plan = bakePlan(spec, width, height, s);
    if (!plan)
        co_return std::nullopt;
    // Read on this thread: the drawing cache belongs to the UI thread, the drawing itself
    // is immutable and safe to hand over. The icon font is registered here for the same reason.
    std::shared_ptr<const LiveSvg> art = spec.kind == ShapeKind::svg ? LiveSvg::parse(spec.svg) : nullptr;
    if (spec.kind == ShapeKind::icon)
        iconFontFamily();
    const QString folder = bakeFolder();
    // The worker gets copies of the shape, plan and folder and shares the immutable drawing and
    // the cancel flag, so it does not depend on this coroutine's frame.
    QFuture<std::optional<QString>> work =
        QtConcurrent::run(&shapeBakePool(), [spec, plan = *plan, folder, art, cancelled] {
            return bakeNow(spec, plan, folder, art, cancelled);
        });
    std::optional<QString> path = co_await work;
    co_return path;
}
