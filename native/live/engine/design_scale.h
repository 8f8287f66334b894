#pragma once

#include <cmath>
#include <cstdint>

namespace tarnwicklive {

// How an engine's canvas relates to the size its scenes are designed for. The app gives
// every pixel quantity of a layer (text boxes and fonts, strip and bar heights, gaps,
// speeds, the stamp's font) in output pixels; an engine drawing on a smaller canvas (the
// preview at its monitor's size) makes them this much smaller once, where it receives the
// layer or rasterises its picture, so every compositor draws them unchanged.
struct LiveDesignScale {
    double x = 1.0;
    double y = 1.0;

    // The canvas over the design; a design side of 0 or less means the canvas itself.
    static LiveDesignScale between(int32_t canvasWidth, int32_t canvasHeight, int32_t designWidth,
                                   int32_t designHeight)
    {
        LiveDesignScale s;
        if (designWidth > 0 && canvasWidth > 0)
            s.x = double(canvasWidth) / double(designWidth);
        if (designHeight > 0 && canvasHeight > 0)
            s.y = double(canvasHeight) / double(designHeight);
        return s;
    }

    bool identity() const { return x == 1.0 && y == 1.0; }

    // A horizontal or vertical distance in canvas pixels (may be 0 or negative).
    int32_t across(int32_t px) const { return scaled(px, x); }
    int32_t down(int32_t px) const { return scaled(px, y); }
    // A side of a picture in canvas pixels: a side of 1 or more stays at least 1.
    int32_t sideAcross(int32_t px) const { return side(px, x); }
    int32_t sideDown(int32_t px) const { return side(px, y); }

private:
    static int32_t scaled(int32_t px, double k)
    {
        const double v = std::round(double(px) * k);
        return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
    }
    static int32_t side(int32_t px, double k)
    {
        const int32_t v = scaled(px, k);
        return px >= 1 && v < 1 ? 1 : v;
    }
};

} // namespace tarnwicklive
