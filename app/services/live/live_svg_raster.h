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
    // Rows of fills painted in one go: a band's cells fit the anti-aliasing rasteriser's
    // memory pool; the scan-line filler needs no bands but the deadline's, and each band
    // takes every edge that crosses it again. Thin pens are not banded.
    static constexpr int kBandRows = 32;
    static constexpr int kAliasedBandRows = 256;
    // The line stroker's work for a thin pen, in the units of a cell (about 3 ns): each
    // call (pen set-up, the path handed over), each line handed over (its set-up and
    // clip) and each pixel it steps, which blends two or three anti-aliased pixels
    // (measured with bench/scene_code_bench: some 40 ns a pixel stepped).
    static constexpr double kThinCallCost = 1000;
    static constexpr double kThinLineCost = 30;
    static constexpr double kThinPixelCost = 14;

    // `toDevice` maps root units to device pixels; `raster` is the device area painted;
    // `color` gives the paint of an item's fill or stroke colour. A plan stops building
    // (and is over budget) once its cost passes `costCap`.
    static LiveSvgRaster plan(const std::vector<LiveSvgItem>& items, const QTransform& toDevice, const QRect& raster,
                              const std::function<QRgb(QRgb)>& color, double costCap, bool antialias = true);

    // Cells the rasteriser visits: anti-aliased, each weighted by the length of the row
    // list it searches; without anti-aliasing the library's scan-line filler takes the
    // edges row by row at about twenty times the cost of a cell. Thin pens: the call,
    // each line the line stroker is handed and the pixels it steps.
    double cost() const { return _areaCost + _lineCost; }
    // Paints into `device`, whose coordinates are the raster's device pixels; false, with
    // part of the bands painted, when `deadline` passed first.
    bool paint(QPainter& device, const CpuDeadline& deadline) const;

    // Test seam: sees every thin-pen path handed to the line stroker, with the clip
    // (null stops it). A process-wide hook: set it only on the thread that paints.
    using StrokeObserver = std::function<void(const QPainterPath& lines, const QRectF& clip)>;
    static void setStrokeObserverForTesting(StrokeObserver observer);

private:
    struct Shape {
        std::vector<QPolygonF> polygons;
        std::vector<QRectF> bounds;
        QRectF extent;
        Qt::FillRule rule = Qt::WindingFill;
        QRgb color = 0;
        // A pen at most a pixel wide is drawn by the library's own line stroker, which
        // walks every line it is handed, once for the whole pen (it needs no bands):
        // `runs`, the centre lines cut to the raster already, that wide.
        QPainterPath runs;
        double thinPen = 0;
    };

    void addFill(const QPainterPath& path, const QTransform& toDevice, const QRectF& cut, QRgb color);
    // `pen` in device pixels.
    void addStroke(const QPainterPath& path, const QTransform& toDevice, double pen, const QRectF& cut, QRgb color);
    void add(Shape shape);
    // `lines`: the pen's centre lines in device pixels, cut to the raster's reach.
    void addThin(const QPainterPath& lines, double pen, QRgb color);
    int bandRows() const { return _antialias ? kBandRows : kAliasedBandRows; }
    bool paintThin(QPainter& device, const Shape& shape, const CpuDeadline& deadline) const;
    // The shapes [first, end), none of them a thin pen, band by band.
    bool paintFills(QPainter& device, std::size_t first, std::size_t end, const CpuDeadline& deadline) const;
    void count(const Shape& shape);

    QRect _raster;
    bool _antialias = true;
    std::vector<Shape> _shapes;
    std::vector<double> _rowVisits;
    double _areaCost = 0;
    double _lineCost = 0;
};
