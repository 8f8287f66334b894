#pragma once
// The outlines of a drawing in device pixels, cut to the raster they land on, with what
// filling them costs the rasteriser, painted in bands of rows so a paint can stop.
//
// What a vector costs follows its outlines on the device, not its points: the 2D
// library's rasteriser walks every row each edge crosses, outside the raster too, and
// keeps a row's cells in a list it searches for each one, so long crossing strokes,
// wide pens and zoomed view boxes took seconds to minutes. Here every outline is
// flattened, stroked and cut to the raster first, its cost is counted from the rows and
// cells it covers, and a paint goes band by band, each band holding only its own edges.

#include "app/utils/cpu_deadline.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRgb>
#include <QTransform>

#include <functional>
#include <vector>

class QPainter;
struct LiveSvgItem;

class LiveSvgRaster {
public:
    // Rows painted in one go: a band's cells fit the anti-aliasing rasteriser's memory
    // pool; the scan-line filler needs no bands but the deadline's, and each band takes
    // every edge that crosses it again.
    static constexpr int kBandRows = 32;
    static constexpr int kAliasedBandRows = 256;

    // `toDevice` maps root units to device pixels; `raster` is the device area painted;
    // `color` gives the paint of an item's fill or stroke colour. A plan stops building
    // (and is over budget) once its cost passes `costCap`.
    static LiveSvgRaster plan(const std::vector<LiveSvgItem>& items, const QTransform& toDevice, const QRect& raster,
                              const std::function<QRgb(QRgb)>& color, double costCap, bool antialias = true);

    // Cells the rasteriser visits: anti-aliased, each weighted by the length of the row
    // list it searches; without anti-aliasing the library's scan-line filler takes the
    // edges row by row at about twenty times the cost of a cell.
    double cost() const { return _areaCost + _lineCost; }
    // Paints into `device`, whose coordinates are the raster's device pixels; false, with
    // part of the bands painted, when `deadline` passed first.
    bool paint(QPainter& device, const CpuDeadline& deadline) const;

private:
    struct Shape {
        std::vector<QPolygonF> polygons;
        std::vector<QRectF> bounds;
        QRectF extent;
        Qt::FillRule rule = Qt::WindingFill;
        QRgb color = 0;
        // A pen at most a pixel wide is drawn by the library's own line stroker, which
        // costs the length of the lines (cut to the raster already): `runs`, that wide.
        QPainterPath runs;
        double thinPen = 0;
    };

    void addFill(const QPainterPath& path, const QTransform& toDevice, const QRectF& cut, QRgb color);
    // `pen` in device pixels.
    void addStroke(const QPainterPath& path, const QTransform& toDevice, double pen, const QRectF& cut, QRgb color);
    void add(Shape shape);
    void addThin(Shape shape);
    void count(const Shape& shape);

    QRect _raster;
    bool _antialias = true;
    std::vector<Shape> _shapes;
    std::vector<double> _rowVisits;
    double _areaCost = 0;
    double _lineCost = 0;
};
