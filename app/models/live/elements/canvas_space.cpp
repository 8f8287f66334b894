/*
 * Scales between fractions of the output and canvas pixels: x and w go with the width, y and h
 * with the height, so 0.5 across a landscape canvas is 960.
 */
#include "app/models/live/elements/canvas_space.h"

ElementRect CanvasSpace::rectFromFractions(double x, double y, double w, double h) const
{
    return {x * width, y * height, w * width, h * height};
}

ElementRect CanvasSpace::rectFromFractionList(const std::optional<std::vector<double>>& list,
                                              const ElementRect& fallback) const
{
    // A list of the wrong length is dropped as a whole, never used in part.
    if (!list || list->size() != 4)
        return fallback;
    const std::vector<double>& f = *list;
    return rectFromFractions(f[0], f[1], f[2], f[3]);
}

ElementRect CanvasSpace::full() const
{
    return {0, 0, width, height};
}

std::vector<double> CanvasSpace::rectToFractions(const ElementRect& rect) const
{
    // The check keeps infinity and NaN out of the stored fractions.
    const auto over = [](double a, double b) { return b == 0 ? 0.0 : a / b; };
    return {over(rect.x, width), over(rect.y, height), over(rect.w, width), over(rect.h, height)};
}
