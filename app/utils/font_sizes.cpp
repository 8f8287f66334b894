/*
 * Works out a new size in both units and applies only the one the font was set in.
 */
#include "app/utils/font_sizes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPixelsPerPoint = 96.0 / 72.0;

QFont withSize(QFont font, qreal pixels, qreal points)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(pixels))));
    else
        font.setPointSizeF(std::max<qreal>(1, points));
    return font;
}

} // namespace

QFont FontSizes::scaled(QFont font, qreal factor)
{
    return withSize(font, font.pixelSize() * factor, font.pointSizeF() * factor);
}

// A font of 12 pixels grown by 3 points becomes 12 + 3 * 96 / 72 = 16 pixels.
QFont FontSizes::grown(QFont font, qreal points)
{
    return withSize(font, font.pixelSize() + points * kPixelsPerPoint, font.pointSizeF() + points);
}
