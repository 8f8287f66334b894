#include "core/gl/drawn_region.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

bool overlap(const CanvasRect& a, const CanvasRect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

CanvasRect unite(const CanvasRect& a, const CanvasRect& b)
{
    const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

void DrawnRegion::reset(int32_t canvasWidth, int32_t canvasHeight)
{
    width = canvasWidth;
    height = canvasHeight;
    list.clear();
}

void DrawnRegion::addWholeCanvas()
{
    list.clear();
    add({0, 0, width, height});
}

bool DrawnRegion::coversWholeCanvas() const
{
    return list.size() == 1 && list[0] == fitted({0, 0, width, height});
}

CanvasRect DrawnRegion::fitted(CanvasRect r) const
{
    // Out to even bounds, then into the canvas (whose sides are even where it matters).
    int32_t x0 = r.x & ~1, y0 = r.y & ~1;
    int32_t x1 = r.x + r.w, y1 = r.y + r.h;
    x1 += x1 & 1;
    y1 += y1 & 1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    return {x0, y0, x1 - x0, y1 - y0};
}

void DrawnRegion::addQuad(const float xs[4], const float ys[4])
{
    const float x0 = std::min({xs[0], xs[1], xs[2], xs[3]});
    const float x1 = std::max({xs[0], xs[1], xs[2], xs[3]});
    const float y0 = std::min({ys[0], ys[1], ys[2], ys[3]});
    const float y1 = std::max({ys[0], ys[1], ys[2], ys[3]});
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) {
        addWholeCanvas();
        return;
    }
    // Only pixels whose centres lie inside the quad are drawn: the whole pixels the quad
    // reaches into hold them all.
    auto clampToInt = [](float v) {
        return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f));
    };
    const int32_t ix0 = clampToInt(std::floor(x0)), iy0 = clampToInt(std::floor(y0));
    const int32_t ix1 = clampToInt(std::ceil(x1)), iy1 = clampToInt(std::ceil(y1));
    add({ix0, iy0, ix1 - ix0, iy1 - iy0});
}

void DrawnRegion::add(CanvasRect r)
{
    r = fitted(r);
    if (r.empty())
        return;
    // Swallow every piece the new one overlaps, again until none is left: the pieces
    // never overlap each other.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < list.size(); ++i) {
            if (overlap(list[i], r)) {
                r = unite(list[i], r);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
    }
    list.push_back(r);
    if (list.size() > kMaxRects) {
        CanvasRect all = list[0];
        for (const CanvasRect& p : list)
            all = unite(all, p);
        list.assign(1, all);
    }
}

} // namespace tarnwick
