/*
 * Works out box rectangles and angles from plain numbers: the functions take a rectangle by value
 * and return the changed one, with no state kept. Drag steps work in fractions of the area, while
 * the aspect corner, the quarter turn and the media fit go through pixels, because equal fractions
 * of a wide area are not equal lengths. std::clamp is undefined when its lower bound is above the
 * upper, so several bounds are tested or ordered first.
 */
#include "app/screens/live_studio/canvas/pc_box_geometry.h"

#include <algorithm>
#include <cmath>

namespace {
namespace pc_box_geometry_parts {

// A clamp of `next` that keeps `now` when the range is empty instead of answering a bound.
double clampOrKeep(double now, double next, double lo, double hi)
{
    // A box at x = 0.98 has 0.02 of room, less than the 0.05 minimum, so its width stays.
    return lo > hi ? now : std::clamp(next, lo, hi);
}

} // namespace pc_box_geometry_parts
} // namespace

namespace pbg = pc_box_geometry_parts;

SceneRect PcBoxGeometry::studioMove(SceneRect r, double x, double y)
{
    // A box 0.5 wide may go from x = −0.47 to 0.97.
    r.x = std::clamp(x, kOnCanvas - r.w, 1 - kOnCanvas);
    r.y = std::clamp(y, kOnCanvas - r.h, 1 - kOnCanvas);
    return r;
}

SceneRect PcBoxGeometry::classicMove(SceneRect r, double x, double y)
{
    r.x = 1 - r.w < 0 ? r.x : std::clamp(x, 0.0, 1 - r.w);
    r.y = 1 - r.h < 0 ? r.y : std::clamp(y, 0.0, 1 - r.h);
    return r;
}

SceneRect PcBoxGeometry::classicGrip(SceneRect r, double dw, double dh)
{
    r.w = pbg::clampOrKeep(r.w, r.w + dw, kMinSide, 1 - r.x);
    r.h = pbg::clampOrKeep(r.h, r.h + dh, kMinSide, 1 - r.y);
    return r;
}

SceneRect PcBoxGeometry::edgeResize(SceneRect r, double dl, double dt, double dr, double db)
{
    // Each axis clamps its moved edge against the edge that stays, so a far drag stops
    // the box at its smallest size instead of pushing the other edge along.
    const auto axis = [](double near, double far, double dNear, double dFar) {
        near += dNear;
        far += dFar;
        const auto clampNear = [&] { near = std::clamp(near, -3.0, std::max(-3.0, std::min(far - kMinSide, 1 - kOnCanvas))); };
        const auto clampFar = [&] { far = std::clamp(far, std::min(kMaxSide, std::max(near + kMinSide, kOnCanvas)), kMaxSide); };
        // The dragged edge is clamped first, against the one at rest. Dragging the left edge of
        // 0.2 .. 0.5 by +0.5 stops it at 0.45; in the other order the right edge would be pushed
        // to 0.75.
        if (dNear == 0) {
            clampFar();
            clampNear();
        } else {
            clampNear();
            clampFar();
        }
        return std::pair(near, far);
    };
    const auto [left, right] = axis(r.x, r.x + r.w, dl, dr);
    const auto [top, bottom] = axis(r.y, r.y + r.h, dt, db);
    r.x = left;
    r.y = top;
    r.w = right - left;
    r.h = bottom - top;
    return r;
}

std::optional<SceneRect> PcBoxGeometry::aspectCorner(SceneRect r, int sx, int sy, double dx, double dy, double Wu, double Hu)
{
    if (!(Wu > 0) || !(Hu > 0) || !(r.h > 0))
        return std::nullopt;
    const double w0 = r.w * Wu;
    const double h0 = r.h * Hu;
    const double ratio = w0 / h0;
    // `sx * dx` turns a pointer step into growth: −20 on a left corner makes the box 20 px wider.
    double nw = w0 + sx * dx;
    double nh = nw / ratio;
    // The axis with the larger step leads: 200 × 100 px pulled by 10 and 30 at the lower right
    // becomes 260 × 130.
    if (std::abs(sy * dy) > std::abs(sx * dx)) {
        nh = h0 + sy * dy;
        nw = ratio * nh;
    }
    if (nw < kMinSide * Wu || nh < kMinSide * Hu)
        return std::nullopt;
    SceneRect out = r;
    out.w = nw / Wu;
    out.h = nh / Hu;
    if (sx < 0)
        out.x = r.x + r.w - out.w;
    if (sy < 0)
        out.y = r.y + r.h - out.h;
    // A step that would break the size limit or leave less than 3 % on the area is
    // consumed as a whole: clamping one side would bend the aspect.
    const bool tooLarge = out.w > kMaxSide || out.h > kMaxSide;
    const bool offCanvas = out.x > 1 - kOnCanvas || out.y > 1 - kOnCanvas || out.x + out.w < kOnCanvas
                           || out.y + out.h < kOnCanvas;
    if (tooLarge || offCanvas)
        return std::nullopt;
    return out;
}

SceneRect PcBoxGeometry::limited(SceneRect r, std::optional<double> x, std::optional<double> y, std::optional<double> w,
                                 std::optional<double> h)
{
    // Sides first: the range for x and y depends on the final width and height.
    r.w = std::clamp(w.value_or(r.w), kMinSide, kMaxSide);
    r.h = std::clamp(h.value_or(r.h), kMinSide, kMaxSide);
    r.x = std::clamp(x.value_or(r.x), kOnCanvas - r.w, 1 - kOnCanvas);
    r.y = std::clamp(y.value_or(r.y), kOnCanvas - r.h, 1 - kOnCanvas);
    return r;
}

double PcBoxGeometry::normaliseAngle(double degrees)
{
    // fmod keeps the sign, so −190 stays −190 here and becomes 170 below, while 270 becomes −90.
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360;
    if (r > 180)
        r -= 360;
    // −0 and a value that fmod left a hair under 360 read as 0 and 180's twin.
    if (r <= -180)
        r += 360;
    return r == 0 ? 0.0 : r;
}

double PcBoxGeometry::handleAngle(double startValue, double startAngle, double pointerAngle, bool shift)
{
    // Normalising also absorbs a pointer crossing the ±180 line: from 179 to −179 with a start
    // value of 20 gives −338, thus 22.
    double r = normaliseAngle(startValue + pointerAngle - startAngle);
    const double s = std::round(r / 45.0) * 45.0;
    if (std::abs(r - s) < 5.0 || shift)
        r = s;
    return r <= -180 ? 180.0 : r;
}

SceneRect PcBoxGeometry::quarterTurn(SceneRect r, int outW, int outH)
{
    const double W = outW > 0 ? outW : 1920;
    const double H = outH > 0 ? outH : 1080;
    // On 1920 × 1080 a 0.5 × 0.5 box is 960 × 540 px and turns into 540 × 960, that is 0.28125 ×
    // 0.889.
    const double nw = std::clamp(r.h * H / W, kMinSide, 1.0);
    const double nh = std::clamp(r.w * W / H, kMinSide, 1.0);
    SceneRect out = r;
    out.x = r.x + r.w / 2 - nw / 2;
    out.y = r.y + r.h / 2 - nh / 2;
    out.w = nw;
    out.h = nh;
    return out;
}

SceneRect PcBoxGeometry::fitToMedia(SceneRect r, double w, double h, int outW, int outH)
{
    const double W = outW > 0 ? outW : 1920;
    const double H = outH > 0 ? outH : 1080;
    if (!(w > 0) || !(h > 0)) {
        w = 1280;
        h = 720;
    }
    // 1920 × 1080 media on an output of that size gets d = 0.4 and a 0.4 × 0.4 box at 0.3, 0.3;
    // for 320 × 240 the 1.0 wins and it keeps its pixels.
    const double d = std::min({0.4 * W / w, 0.4 * H / h, 1.0});
    const double bw = std::clamp(w * d / W, kMinSide, 1.0);
    const double bh = std::clamp(h * d / H, kMinSide, 1.0);
    return limited(r, (1 - bw) / 2, (1 - bh) / 2, bw, bh);
}
