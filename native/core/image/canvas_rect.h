#pragma once

#include <cstdint>

namespace tarnwick {

// A rectangle of canvas pixels, origin at the top left, y downwards.
struct CanvasRect {
    int32_t x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const CanvasRect& o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

} // namespace tarnwick
