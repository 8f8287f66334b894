/*
 * Derives the perspective weights of a quad from where its diagonals cross.
 */
#include "live/engine/corner_pin.h"

#include <cmath>

namespace tarnwicklive {

std::array<float, 4> cornerPinWeights(const std::array<LivePinPoint, 4>& p)
{
    std::array<float, 4> q{1.0f, 1.0f, 1.0f, 1.0f};
    const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
    const double x2 = p[2].x, y2 = p[2].y, x3 = p[3].x, y3 = p[3].y;
    const double g = (y3 - y1) * (x2 - x0) - (y2 - y0) * (x3 - x1);
    if (!(std::fabs(g) > 1e-9))
        return q;
    const double t = ((x1 - x0) * (y3 - y1) - (y1 - y0) * (x3 - x1)) / g;
    const double s = ((y2 - y0) * (x1 - x0) - (y1 - y0) * (x2 - x0)) / g;
    // The crossing must lie strictly inside both diagonals, which fails for concave or
    // self-crossing quads.
    if (!(t > 0.0 && t < 1.0 && s > 0.0 && s < 1.0))
        return q;
    const double cx = x0 + t * (x2 - x0);
    const double cy = y0 + t * (y2 - y0);
    double d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = std::hypot(p[i].x - cx, p[i].y - cy);
    // Each weight compares the whole diagonal with the part beyond the crossing. In a
    // parallelogram all four are 2, which is plain affine mapping; a crossing nearer one corner
    // lowers that corner's weight.
    if (d[2] > 1e-6)
        q[0] = static_cast<float>((d[0] + d[2]) / d[2]);
    if (d[3] > 1e-6)
        q[1] = static_cast<float>((d[1] + d[3]) / d[3]);
    if (d[0] > 1e-6)
        q[2] = static_cast<float>((d[0] + d[2]) / d[0]);
    if (d[1] > 1e-6)
        q[3] = static_cast<float>((d[1] + d[3]) / d[1]);
    return q;
}

} // namespace tarnwicklive
