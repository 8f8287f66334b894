#pragma once
// Draws shape elements (a ShapeSpec with its look) into any canvas, and bakes them to
// PNG pictures for the live engine. Style lengths are design-canvas pixels; every
// drawing takes `s`, the target pixels per design pixel. Style numbers from scene books
// and packages arrive unbounded and are bounded here, at drawing time.

#include "app/models/live/elements/shape_spec.h"

#include <qcoro/qcorofwd.h>

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LiveSvg;
class QPainter;
class QRectF;

// Set to cancel a bake: it then stops before painting or before writing and gives nothing.
using LiveShapeBakeCancel = std::shared_ptr<std::atomic<bool>>;

// The picture a bake makes: its pixel size, the scale it is drawn at, the key that
// names it and the file name under "live_shapes".
struct LiveShapeBakePlan {
    int width = 0;
    int height = 0;
    double scale = 0;
    QString key;
    QString fileName;
};

class LiveShapeRenderer {
public:
    static constexpr int kMaxBakeSide = 2048;

    // Draws `spec` inside (0, 0)..(width, height) of the canvas. UI thread (vector art is
    // read through the drawing cache).
    static void paint(QPainter& canvas, const ShapeSpec& spec, double width, double height, double s);
    // The same with vector art already read (any thread): `art` is the drawing of the
    // spec's svg text, or null when it cannot be read. False when vector art was too
    // costly to paint at this size (refused, or stopped at its deadline): nothing of it is
    // drawn, and `refusal` (when given) takes the reason for the user.
    static bool paintParsed(QPainter& canvas, const ShapeSpec& spec, double width, double height, double s,
                            const LiveSvg* art, QString* refusal = nullptr);

    // Bakes on the bake workers (more than one, so one costly drawing never holds up the
    // others); the path of the picture, or none for an empty size, any failure, vector
    // art too costly to paint or a bake cancelled through `cancelled`. A picture of the same key already there is reused untouched.
    static QCoro::Task<std::optional<QString>> bake(ShapeSpec spec, double width, double height, double s,
                                                    LiveShapeBakeCancel cancelled = {});
    // Why the last bake of this picture drew no vector art (too detailed, or stopped at its
    // paint deadline); empty when it was drawn or never refused.
    static QString bakeRefusal(const ShapeSpec& spec, double width, double height, double s);
    // The picture's size, scale, key and name; none when width or height is not positive.
    static std::optional<LiveShapeBakePlan> bakePlan(const ShapeSpec& spec, double width, double height, double s);
    // The work of one bake on the calling thread, into `folder`.
    static std::optional<QString> bakeNow(const ShapeSpec& spec, const LiveShapeBakePlan& plan, const QString& folder,
                                          std::shared_ptr<const LiveSvg> art, const LiveShapeBakeCancel& cancelled = {});
    // "live_shapes" under the app's files folder.
    static QString bakeFolder();

    // The geometry steps, open to tests.
    static QPainterPath outline(const ShapeSpec& spec, const QRectF& box, double s);
    static std::pair<QPointF, QPointF> lineEnds(const ShapeSpec& spec, const QRectF& box);
    static QPainterPath arrowHead(const ShapeSpec& spec, const QRectF& box, double strokeWidth);
    // Each contour cut by the dash lengths (times s, at least 1 px), the pattern restarting
    // per contour and drawn pieces following the parity of the step count; fewer than two
    // lengths leave the path as it is.
    static QPainterPath dashed(const QPainterPath& path, const std::vector<double>& dash, double s);
};
