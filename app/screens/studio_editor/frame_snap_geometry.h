#pragma once
// The geometry of moving and resizing a frame studio item: where it may snap (canvas
// edges and centre, the other items' edges and centres), which snap is nearest, the
// edge limits of a resize, and the signature of a set of guides. Rectangles are in
// canvas fractions; snap distances are given in screen pixels and turned into fractions
// with the canvas size on screen and the canvas zoom. Pure functions, no UI.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// A snap guide: a vertical line at an x fraction or a horizontal one at a y fraction.
struct FrameGuide {
    bool vertical = false;
    double position = 0; // fraction of the canvas width (vertical) or height
    bool middle = false; // lies on the canvas centre
    bool operator==(const FrameGuide&) const = default;
};

class FrameSnapGeometry {
public:
    static constexpr double kMinSize = 0.08;
    static constexpr double kSnapScreenPx = 10;
    static constexpr double kRawLow = -0.5;
    static constexpr double kRawHigh = 1.5;

    struct Targets {
        std::vector<double> xs;
        std::vector<double> ys;
    };
    struct Snap {
        double delta = 0; // target - candidate
        double target = 0;
    };
    // One drag update: the unsnapped rectangle to keep for the next update, the snapped
    // result and the guides it snapped to.
    struct Step {
        QRectF raw;
        QRectF result;
        std::vector<FrameGuide> guides;
    };

    // Canvas 0, 0.5, 1, then every text's and every box's left, centre and right (top,
    // centre, bottom), in that order, leaving out the moving item itself.
    static Targets snapTargets(const std::vector<QRectF>& texts, const std::vector<QRectF>& boxes,
                               std::optional<int> skipBox, std::optional<int> skipText);
    // The closest (target, candidate) pair within `distance` (inclusive); targets outer,
    // candidates inner; on equal distances the pair found first.
    static std::optional<Snap> nearestSnap(const std::vector<double>& candidates, const std::vector<double>& targets,
                                           double distance);
    static bool isMiddle(double position);
    // The named edges moved by the step: an edge never crosses the canvas border nor
    // comes closer than kMinSize to the opposite edge. An item already outside those
    // limits (stored narrower than the minimum, or beyond 1 - kMinSize) keeps the edge
    // where it is rather than jumping.
    static QRectF resizeRect(const QRectF& r, double dx, double dy, int sx, int sy);
    static Step dragMove(const QRectF& dragRect, const Targets& targets, QSizeF canvas, double zoom, double dx, double dy);
    static Step dragEdge(const QRectF& dragRect, const Targets& targets, int sx, int sy, QSizeF canvas, double zoom,
                         double dx, double dy);
    // "true0.5000false0.2500" for a vertical centre guide and a horizontal one at 0.25.
    static QString guideKey(const std::vector<FrameGuide>& guides);

private:
    static double snapDistance(double canvasPx, double zoom);
};
