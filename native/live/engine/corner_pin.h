#pragma once

#include <array>

namespace tarnwicklive {

struct LivePinPoint {
    double x = 0.0;
    double y = 0.0;
};

// Perspective weights of a corner-pinned quad p0..p3 in drawing order (p0–p2 and p1–p3
// are the diagonals): each corner's texture coordinates are multiplied by its weight and
// the weight is passed as the third coordinate. A quad that is not convex, or whose
// diagonals do not cross, keeps all weights at 1 (plain affine mapping).
std::array<float, 4> cornerPinWeights(const std::array<LivePinPoint, 4>& p);

} // namespace tarnwicklive
