/*
 * Builds, copies, prints and hashes canvas rectangles.
 */
#include "app/models/live/elements/element_rect.h"

#include <QHashFunctions>

#include <cmath>

ElementRect ElementRect::centred(double cx, double cy, double w, double h)
{
    return {cx - w / 2, cy - h / 2, w, h};
}

ElementRect ElementRect::copyWith(std::optional<double> x_, std::optional<double> y_, std::optional<double> w_,
                                  std::optional<double> h_) const
{
    return {x_.value_or(x), y_.value_or(y), w_.value_or(w), h_.value_or(h)};
}

Json ElementRect::toJson() const
{
    // Rounds in hundredths: 12.346 becomes 1234.6, then 1235, then 12.35. Equality uses the
    // unrounded numbers, so a rectangle rebuilt from this JSON may differ from its source.
    const auto two = [](double v) { return std::round(v * 100) / 100; };
    return Json::array({two(x), two(y), two(w), two(h)});
}

QString ElementRect::toString() const
{
    return QStringLiteral("ElementRect(%1, %2, %3 × %4)")
        .arg(QString::number(x), QString::number(y), QString::number(w), QString::number(h));
}

std::size_t qHash(const ElementRect& rect, std::size_t seed) noexcept
{
    // Covers the same four fields as the equality operator, so equal rectangles hash alike.
    return qHashMulti(seed, rect.x, rect.y, rect.w, rect.h);
}
