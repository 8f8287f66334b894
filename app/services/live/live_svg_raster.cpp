#include "app/services/live/live_svg_raster.h"

#include "app/services/live/live_svg.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Cubic curves are cut into at most this many lines; the control polygon's length in
// pixels, square-rooted, gives the count below it (about a quarter pixel off the curve).
constexpr int kMaxCurvePieces = 256;
constexpr double kAliasedVisit = 20;

QPointF cubicAt(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double t)
{
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

bool hullMisses(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, const QRectF& keep)
{
    const double left = std::min({a.x(), b.x(), c.x(), d.x()});
    const double right = std::max({a.x(), b.x(), c.x(), d.x()});
    const double top = std::min({a.y(), b.y(), c.y(), d.y()});
    const double bottom = std::max({a.y(), b.y(), c.y(), d.y()});
    return right < keep.left() || left > keep.right() || bottom < keep.top() || top > keep.bottom();
}

// Every sub-path of `path` mapped by `m` as a polyline. A curve whose control points all
// lie outside `keep` becomes its chord: the curve stays inside that hull, so nothing
// inside `keep` changes, and a curve zoomed far past the raster costs nothing.
std::vector<QPolygonF> flattened(const QPainterPath& path, const QTransform& m, const QRectF& keep)
{
    std::vector<QPolygonF> out;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = m.map(QPointF(e.x, e.y));
        if (e.isMoveTo() || out.empty()) {
            out.emplace_back();
            out.back().append(p);
        } else if (e.isLineTo()) {
            out.back().append(p);
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPointF a = out.back().constLast();
            const QPointF c = m.map(QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y));
            const QPointF d = m.map(QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y));
            i += 2;
            if (hullMisses(a, p, c, d, keep)) {
                out.back().append(d);
                continue;
            }
            const double reach = std::hypot(p.x() - a.x(), p.y() - a.y()) + std::hypot(c.x() - p.x(), c.y() - p.y())
                + std::hypot(d.x() - c.x(), d.y() - c.y());
            const int pieces = int(std::clamp(std::ceil(std::sqrt(reach)), 1.0, double(kMaxCurvePieces)));
            for (int k = 1; k <= pieces; ++k)
                out.back().append(cubicAt(a, p, c, d, double(k) / pieces));
        }
    }
    return out;
}

// One side of Sutherland-Hodgman clipping: the part of a closed polygon on the kept side
// of x = at (axis 0) or y = at (axis 1). Points cut away are replaced by points on the
// line, which leaves the winding number of every kept point as it was, so both fill
// rules paint the same inside.
QPolygonF clippedSide(const QPolygonF& poly, int axis, double at, bool keepAbove)
{
    QPolygonF out;
    const int n = int(poly.size());
    if (n == 0)
        return out;
    auto coord = [axis](const QPointF& p) { return axis == 0 ? p.x() : p.y(); };
    auto inside = [&](const QPointF& p) { return keepAbove ? coord(p) >= at : coord(p) <= at; };
    QPointF prev = poly[n - 1];
    bool prevIn = inside(prev);
    for (int i = 0; i < n; ++i) {
        const QPointF cur = poly[i];
        const bool curIn = inside(cur);
        if (curIn != prevIn) {
            const double t = (at - coord(prev)) / (coord(cur) - coord(prev));
            QPointF cross = prev + t * (cur - prev);
            (axis == 0 ? cross.rx() : cross.ry()) = at;
            out.append(cross);
        }
        if (curIn)
            out.append(cur);
        prev = cur;
        prevIn = curIn;
    }
    return out;
}

QPolygonF clippedTo(QPolygonF poly, const QRectF& r)
{
    poly = clippedSide(poly, 0, r.left(), true);
    poly = clippedSide(poly, 0, r.right(), false);
    poly = clippedSide(poly, 1, r.top(), true);
    return clippedSide(poly, 1, r.bottom(), false);
}

// The part of segment a-b inside `r` (Liang-Barsky); false when none is.
bool segmentInside(QPointF& a, QPointF& b, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a;
    a = from + t0 * (b - from);
    b = from + t1 * (b - from);
    return true;
}

// The centre lines of a stroke cut to `keep`: runs of the parts inside it. Where a run is
// cut its round cap lies more than a half pen outside the raster, so nothing drawn moves.
QPainterPath visibleRuns(const std::vector<QPolygonF>& lines, const QRectF& keep)
{
    QPainterPath runs;
    for (const QPolygonF& line : lines) {
        if (line.size() == 1 && keep.contains(line[0])) {
            runs.moveTo(line[0]);
            runs.lineTo(line[0]);
        }
        bool open = false;
        for (qsizetype i = 1; i < line.size(); ++i) {
            QPointF a = line[i - 1];
            QPointF b = line[i];
            if (!segmentInside(a, b, keep)) {
                open = false;
                continue;
            }
            if (!open || a != line[i - 1])
                runs.moveTo(a);
            runs.lineTo(b);
            open = b == line[i];
        }
    }
    return runs;
}

LiveSvgRaster::StrokeObserver& strokeObserver()
{
    static LiveSvgRaster::StrokeObserver observer;
    return observer;
}

} // namespace

void LiveSvgRaster::setStrokeObserverForTesting(StrokeObserver observer) { strokeObserver() = std::move(observer); }

LiveSvgRaster LiveSvgRaster::plan(const std::vector<LiveSvgItem>& items, const QTransform& toDevice, const QRect& raster,
                                  const std::function<QRgb(QRgb)>& color, double costCap, bool antialias)
{
    LiveSvgRaster r;
    r._raster = raster;
    r._antialias = antialias;
    r._rowVisits.assign(std::size_t(std::max(raster.height(), 0)) + 2, 0.0);
    if (raster.isEmpty())
        return r;
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    // A pixel of room around the raster, so edges that run along it stay outside.
    const QRectF cut = QRectF(raster).adjusted(-1, -1, 1, 1);
    for (const LiveSvgItem& item : items) {
        if (item.fill)
            r.addFill(item.path, toDevice, cut, color(*item.fill));
        if (item.stroke && item.strokeWidth > 0)
            r.addStroke(item.path, toDevice, item.strokeWidth * scale, cut, color(*item.stroke));
        if (r.cost() > costCap)
            break;
    }
    return r;
}

void LiveSvgRaster::addFill(const QPainterPath& path, const QTransform& toDevice, const QRectF& cut, QRgb color)
{
    Shape shape;
    shape.rule = path.fillRule();
    shape.color = color;
    for (const QPolygonF& poly : flattened(path, toDevice, cut))
        shape.polygons.push_back(clippedTo(poly, cut));
    add(std::move(shape));
}

void LiveSvgRaster::addStroke(const QPainterPath& path, const QTransform& toDevice, double pen, const QRectF& cut,
                              QRgb color)
{
    const double margin = pen / 2 + 2;
    const QRectF keep = cut.adjusted(-margin, -margin, margin, margin);
    const QPainterPath runs = visibleRuns(flattened(path, toDevice, keep), keep);
    if (pen <= 1) {
        addThin(runs, pen, color);
        return;
    }
    Shape shape;
    shape.color = color;
    QPainterPathStroker stroker;
    stroker.setWidth(pen);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    shape.rule = Qt::WindingFill;
    for (const QPolygonF& poly : flattened(stroker.createStroke(runs), QTransform(), cut))
        shape.polygons.push_back(clippedTo(poly, cut));
    add(std::move(shape));
}

void LiveSvgRaster::addThin(const QPainterPath& lines, double pen, QRgb color)
{
    if (lines.isEmpty())
        return;
    Shape shape;
    shape.color = color;
    shape.thinPen = pen;
    shape.runs = lines;
    shape.extent = lines.boundingRect().adjusted(-1, -1, 1, 1);
    // One call for the whole pen: each line it is handed, and the pixels along its longer
    // side that the stroker steps.
    _lineCost += kThinCallCost;
    for (int i = 1; i < lines.elementCount(); ++i) {
        const QPainterPath::Element e = lines.elementAt(i);
        if (!e.isLineTo())
            continue;
        const QPainterPath::Element from = lines.elementAt(i - 1);
        _lineCost += kThinLineCost + kThinPixelCost * (std::max(std::abs(e.x - from.x), std::abs(e.y - from.y)) + 1);
    }
    _shapes.push_back(std::move(shape));
}

void LiveSvgRaster::add(Shape shape)
{
    std::erase_if(shape.polygons, [](const QPolygonF& p) { return p.size() < 3; });
    if (shape.polygons.empty())
        return;
    for (const QPolygonF& p : shape.polygons) {
        shape.bounds.push_back(p.boundingRect());
        shape.extent = shape.extent.united(shape.bounds.back());
    }
    count(shape);
    _shapes.push_back(std::move(shape));
}

// The rasteriser visits about |dx| + |dy| cells along an edge, spread over the rows it
// crosses, and finds each in its row's list of cells, at most the raster's width long.
// The scan-line filler (no anti-aliasing) takes each edge in each row it crosses, at
// about twenty times a cell's cost (measured: 55 ns against 2.7 ns).
void LiveSvgRaster::count(const Shape& shape)
{
    const int top = _raster.top();
    const int rows = _raster.height();
    std::vector<double> step(std::size_t(rows) + 2, 0.0);
    for (const QPolygonF& p : shape.polygons) {
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QPointF a = p[i];
            const QPointF b = p[(i + 1) % p.size()];
            const int from = std::clamp(int(std::floor(std::min(a.y(), b.y()))) - top, 0, rows);
            const int to = std::clamp(int(std::ceil(std::max(a.y(), b.y()))) - top, from + 1, rows + 1);
            const double perRow = 1 + std::abs(b.x() - a.x()) / (to - from);
            step[std::size_t(from)] += perRow;
            step[std::size_t(to)] -= perRow;
        }
    }
    double running = 0;
    _areaCost = 0;
    const double width = _raster.width() + 2;
    for (int y = 0; y <= rows; ++y) {
        running += step[std::size_t(y)];
        double& visits = _rowVisits[std::size_t(y)];
        visits += running;
        _areaCost += _antialias ? visits * (1 + std::min(visits, width) / 2) : kAliasedVisit * visits;
    }
}

// Consecutive filled shapes are painted band by band (a band's cells fit the
// rasteriser's memory pool); a thin pen needs no bands and goes to the line stroker once,
// in its place in the order. The bands of each run of fills are disjoint, so the picture
// is the shapes painted one after the other.
bool LiveSvgRaster::paint(QPainter& device, const CpuDeadline& deadline) const
{
    bool whole = true;
    for (std::size_t first = 0; first < _shapes.size() && whole;) {
        if (_shapes[first].thinPen > 0) {
            whole = paintThin(device, _shapes[first], deadline);
            ++first;
            continue;
        }
        std::size_t end = first;
        while (end < _shapes.size() && !(_shapes[end].thinPen > 0))
            ++end;
        whole = paintFills(device, first, end, deadline);
        first = end;
    }
    return whole;
}

bool LiveSvgRaster::paintThin(QPainter& device, const Shape& shape, const CpuDeadline& deadline) const
{
    if (strokeObserver())
        strokeObserver()(shape.runs, QRectF(_raster));
    device.strokePath(shape.runs,
                      QPen(QColor::fromRgba(shape.color), shape.thinPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return !deadline.hasExpired();
}

bool LiveSvgRaster::paintFills(QPainter& device, std::size_t first, std::size_t end, const CpuDeadline& deadline) const
{
    const int rows = bandRows();
    for (int y0 = _raster.top(); y0 <= _raster.bottom(); y0 += rows) {
        const double top = y0;
        const double bottom = y0 + rows;
        for (std::size_t k = first; k < end; ++k) {
            const Shape& shape = _shapes[k];
            if (shape.extent.bottom() < top || shape.extent.top() > bottom)
                continue;
            QPainterPath band;
            band.setFillRule(shape.rule);
            for (std::size_t i = 0; i < shape.polygons.size(); ++i) {
                if (shape.bounds[i].bottom() < top || shape.bounds[i].top() > bottom)
                    continue;
                const QPolygonF part =
                    clippedSide(clippedSide(shape.polygons[i], 1, top, true), 1, bottom, false);
                if (part.size() >= 3)
                    band.addPolygon(part);
            }
            if (!band.isEmpty())
                device.fillPath(band, QColor::fromRgba(shape.color));
            if (deadline.hasExpired())
                return false;
        }
    }
    return true;
}
