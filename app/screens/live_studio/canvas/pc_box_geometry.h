#pragma once
// The arithmetic of box handles on the canvas: moves, resizes, the aspect-kept corner,
// the classic grip, angles and the quarter turn, and the size a box takes from its
// media. Rectangles are fractions of the scene's usable area; pixel sizes are the usable
// area's on screen (Wu × Hu).

#include "app/models/live/scene_layout.h"

#include <optional>

struct PcBoxGeometry {
    static constexpr double kMinSide = 0.05;
    static constexpr double kMaxSide = 4.0;
    static constexpr double kOnCanvas = 0.03;   // this much of a box stays on the usable area

    // A studio body drag step: the box keeps 3 % on the usable area each way.
    static SceneRect studioMove(SceneRect r, double x, double y);
    // A classic body drag step: flush inside the usable area; an axis whose range is
    // empty (a box made wider than the area or moved past it in studio mode) stays.
    static SceneRect classicMove(SceneRect r, double x, double y);
    // A classic grip step: 0.05 .. the room to the area's far edge (kept when none).
    static SceneRect classicGrip(SceneRect r, double dw, double dh);
    // An edge or corner step without the aspect: edges move by fractions of the area.
    static SceneRect edgeResize(SceneRect r, double dl, double dt, double dr, double db);
    // A corner step keeping the box's pixel aspect; sx, sy: +1 right or lower corner, −1
    // left or upper. None when the step is consumed without change (too small, off the
    // canvas, over the size limit, or no area).
    static std::optional<SceneRect> aspectCorner(SceneRect r, int sx, int sy, double dx, double dy, double Wu, double Hu);
    // The one setter's limits: sides 0.05 .. 4, 3 % on the area.
    static SceneRect limited(SceneRect r, std::optional<double> x, std::optional<double> y, std::optional<double> w,
                             std::optional<double> h);

    // Into (−180, 180].
    static double normaliseAngle(double degrees);
    // A handle's angle: snapped to the nearest multiple of 45 under 5° off or with Shift.
    static double handleAngle(double startValue, double startAngle, double pointerAngle, bool shift);
    // The picture's quarter turn swaps the box's shape in output pixels about its centre.
    static SceneRect quarterTurn(SceneRect r, int outW, int outH);
    // The box a media of w × h px takes on an outW × outH output: at most 40 % each way
    // and never above the media's own size, centred.
    static SceneRect fitToMedia(SceneRect r, double w, double h, int outW, int outH);
};
