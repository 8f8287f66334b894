#pragma once
// A small subset of SVG, as vector shapes, pasted vectors and the vectors of scene
// markup use it: flat fills and strokes of paths, rectangles, circles, ellipses, lines
// and poly-lines under groups with opacity and transforms. The text is scanned, not
// parsed as XML: nothing outside the text is ever fetched (no entities, no `image`,
// `use` or `foreignObject` content) and gradient or pattern references paint flat grey.
//
// Drawings are immutable and shared; `parse` keeps the last texts it read in a small
// cache, so a painter may call it on every repaint. The cache is not locked: `parse`
// is for the UI thread only. A worker that paints receives the parsed drawing.

#include "app/utils/cpu_deadline.h"

#include <QPainterPath>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QStringView;

// One drawable element: its outline in the drawing's root units and its flat colours,
// whose alphas already hold the element's fill or stroke opacity and its group opacity.
struct LiveSvgItem {
    QPainterPath path;
    std::optional<QRgb> fill;
    std::optional<QRgb> stroke;
    double strokeWidth = 1.0; // root units
};

// A paint that replaces every colour of a drawing (glow and shadow copies): one colour
// and a Gaussian blur whose standard deviation is in the units of the canvas that
// `draw` is given (before the drawing is fitted into its box); 0 for no blur.
struct LiveSvgPaint {
    QRgb color = 0xFF000000;
    double blurSigma = 0;
};

class LiveSvg {
public:
    // Longer texts are never read (every caller also refuses them before).
    static constexpr qsizetype kMaxTextUnits = 51200;
    // Numbers of geometry as read (path data, shape attributes, points, view boxes,
    // transforms, stroke widths) and coordinates after transforms past this make the
    // drawing none: the 2D library silently drops points far out, so the outline would differ.
    static constexpr double kMaxCoordinate = 1e9;
    // A new text that finds more than this many cached entries empties the cache first.
    static constexpr int kCacheLimit = 64;
    // The paint budget: cells the rasteriser visits, each weighted by the length of the
    // row list it is found in (LiveSvgRaster), for the outlines cut to the raster. What
    // the budget lets through paints in under half a second on one busy core (about
    // 3 ns a unit); a paint that still runs past its deadline (CPU time of the painting
    // thread, so a busy machine does not cut a paint within bounds) stops and shows nothing.
    // The deadline leaves three times that: the same paint takes up to about twice the CPU
    // time while the core's other hardware thread is busy too.
    static constexpr double kPaintBudget = 150'000'000;
    static constexpr int kPaintDeadlineMs = 1500;
    // Rasters with a longer side are never painted.
    static constexpr int kMaxRasterSide = 8192;

    // The drawing of `text`, or none when the text is too long, fails anywhere, holds a
    // non-finite number or an out-of-range coordinate, or yields no drawable element.
    // The same text gives the same object while it stays cached.
    static std::shared_ptr<const LiveSvg> parse(const QString& text);

    // A colour value of scene markup: "#" forms, "rgb(...)"/"rgba(...)" and the 16 names;
    // anything else (also "none", "inherit", "url(...)") is none.
    static std::optional<QRgb> parseColor(QStringView text);

    // Paints the drawing fitted into `box` (aspect kept, centred), anti-aliased unless
    // `antialias` is off, and leaves the canvas as it was. `paintOverride` paints every fill and stroke in its
    // colour and blur; otherwise `tint` paints them in its red, green and blue with alpha
    // (item alpha x tint alpha) / 255; otherwise each item keeps its colours.
    // Returns false, painting nothing, when the drawing is beyond the paint budget at the
    // size the box has on the canvas's device (see paintRefusal) or its paint ran past
    // `deadline`.
    // `deadline` may be shared by the passes of one picture.
    bool draw(QPainter& canvas, const QRectF& box, const std::optional<LiveSvgPaint>& paintOverride = std::nullopt,
              std::optional<QRgb> tint = std::nullopt, bool antialias = true,
              const CpuDeadline& deadline = CpuDeadline(kPaintDeadlineMs)) const;

    // Empty when a square box of `rasterSide` device pixels is within the paint budget,
    // painted with or without anti-aliasing; otherwise the reason for the user ("This
    // vector is too detailed to paint at 1,024 pixels.").
    QString paintRefusal(double rasterSide, bool antialias = true) const;
    // Why a `draw` into a square of `rasterSide` device pixels painted nothing: the
    // budget's refusal, else that the paint ran past its deadline ("This vector took too
    // long to paint at 1,024 pixels.").
    QString drawRefusal(double rasterSide, bool antialias = true) const;
    // The points of every outline, curve control points included.
    qsizetype vertexCount() const { return vertexCount_; }

    // The area fitted into a box, in root units; empty when the drawing has no size.
    const QRectF& viewBox() const { return viewBox_; }
    // At least one; in paint order.
    const std::vector<LiveSvgItem>& items() const { return items_; }

    // The number of cached texts, and emptying the cache (tests start from it).
    static qsizetype cachedCount();
    static void clearCache();

private:
    // Only `parse` builds drawings, so every drawing has been checked.
    struct Built {
        explicit Built() = default;
    };

public:
    LiveSvg(Built, QRectF viewBox, std::vector<LiveSvgItem> items);

private:
    // Root units into `box`, aspect kept and centred; none past any sane scale.
    std::optional<QTransform> fitInto(const QRectF& box) const;

    QRectF viewBox_;
    std::vector<LiveSvgItem> items_;
    qsizetype vertexCount_ = 0;
};
