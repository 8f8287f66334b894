/*
 * Turns a numeric rating into five star kinds once, at construction, and paints them as filled,
 * half-filled or outlined shapes. The widget has a fixed size and lets mouse events through.
 */
#include "app/widgets/star_rating.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

std::array<StarRating::Star, 5> StarRating::kinds(double rating)
{
    std::array<Star, 5> out;
    out.fill(Star::outline);
    // NaN, infinite, zero and negative ratings all give five outlines.
    if (!std::isfinite(rating) || rating <= 0)
        return out;
    const double r = std::min(rating, 5.0);
    const int whole = int(std::floor(r));
    for (int i = 0; i < whole; ++i)
        out[size_t(i)] = Star::full;
    // A rating of 3.5 fills stars 0 to 2 and makes star 3 a half; 3.4 leaves star 3 an outline. At
    // 5 there is no further star to halve, so the index stays in range.
    if (whole < 5 && r - whole >= 0.5)
        out[size_t(whole)] = Star::half;
    return out;
}

StarRating::StarRating(double rating, int starSize, QWidget* parent)
    : QWidget(parent)
    , stars_(kinds(rating))
    , starSize_(starSize)
{
    // Five stars and four gaps of 2 px: 68 px wide at size 12.
    setFixedSize(starSize * 5 + 4 * 2, starSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StarRating::setColour(const QColor& colour)
{
    colour_ = colour;
    update();
}

void StarRating::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double outer = starSize_ / 2.0 - 0.5;
    const double inner = outer * 0.45;
    for (int i = 0; i < 5; ++i) {
        const QPointF centre(i * (starSize_ + 2) + starSize_ / 2.0, starSize_ / 2.0);
        QPainterPath star;
        for (int k = 0; k < 10; ++k) {
            // Ten points, 36 degrees apart, start at the top and alternate between the outer and
            // inner radius.
            const double angle = -M_PI / 2 + k * M_PI / 5;
            const double radius = k % 2 == 0 ? outer : inner;
            const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            k == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        p.setPen(QPen(colour_, 1));
        p.setBrush(Qt::NoBrush);
        if (stars_[size_t(i)] == Star::full) {
            p.setBrush(colour_);
        } else if (stars_[size_t(i)] == Star::half) {
            // The clip limits the fill to the left half; restoring it lets the outline below go
            // round the whole star.
            p.save();
            p.setClipRect(QRectF(centre.x() - outer, 0, outer, starSize_));
            p.fillPath(star, colour_);
            p.restore();
        }
        p.drawPath(star);
    }
}
