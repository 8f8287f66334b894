#pragma once
// Snapping arithmetic shared by every item dragged on the studio's stage: an item's
// start, centre and end are pulled onto the nearest target line within 8 screen pixels
// (so the pull is the same at any zoom); strictly closer wins, ties go to the earlier
// target and, for one target, to the start before the centre before the end. Pure
// functions: the caller stores the guides and decides whether to snap at all.

#include <QString>

#include <optional>
#include <vector>

class LiveScene;

inline constexpr double kCanvasSnapPx = 8.0;

struct CanvasSnap1 {
    double start = 0;
    std::optional<double> line;   // the target that caught the item
};

// `targets` and `start`, `size` in one axis's units; `axisPx` that axis's length on screen.
CanvasSnap1 canvasSnap1(const std::vector<double>& targets, double start, double size, double axisPx);

struct CanvasSnapResult {
    double x = 0;
    double y = 0;
    std::vector<double> guideXs;   // canvas fractions; empty when nothing caught
    std::vector<double> guideYs;
};

// A box of `scene` at usable-area fractions x, y, w, h (other boxes of its customRects,
// the area's edges and centre and, with `showSafe`, the canvas safe lines are targets);
// usableWpx, usableHpx the usable area on screen; guides in canvas fractions.
CanvasSnapResult canvasSnapBox(const LiveScene& scene, int movedIndex, double x, double y, double w, double h,
                               double usableWpx, double usableHpx, bool showSafe);

// A text box (by its id) moved to x, y (canvas fractions) over a preview of previewW × previewH px.
CanvasSnapResult canvasSnapText(const LiveScene& scene, const QString& movedTextId, double x, double y, double boxW,
                                double boxH, double previewW, double previewH, bool showSafe);

// A centred item (0 × 0 for a point); x and y of the result are the snapped centre.
CanvasSnapResult canvasSnapCenter(double cx, double cy, double w, double h, double previewW, double previewH,
                                  bool showSafe);

// The usable fraction of a side after its pads: 1 − a − b held to 0.05 .. 1.
double canvasUsable(double padA, double padB);
