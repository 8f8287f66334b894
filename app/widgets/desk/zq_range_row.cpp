/*
 * Draws and drives a slider with two handles. xOf() and valueAt() convert between values and
 * widget x over the same track, so painting and mouse agree. A press picks a handle in held_, and
 * moves go through moveHandle(), which clamps, repaints and emits changed(); the release clears
 * held_ and emits changeEnd(). setValues() emits nothing, so an owner can write values back
 * without a loop.
 */
#include "app/widgets/desk/zq_range_row.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/config/zq_colors.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_text.h"

namespace {
constexpr int kRangeLabelBox = 92;
constexpr int kRangeHeight = 24;
// Equals the radius of the halo round a held handle, so at either end of the track the halo stays
// off the label box and inside the widget.
constexpr qreal kRangeInset = 12;
} // namespace

// An empty or reversed range becomes min..min + 1, as xOf() divides by max_ - min_.
ZqRangeRow::ZqRangeRow(const QString& label, double min, double max, double start, double end, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , min_(min)
    , max_(max > min ? max : min + 1)
{
    setValues(start, end);
    setMinimumHeight(kRangeHeight);
}

void ZqRangeRow::setValues(double start, double end)
{
    start_ = tolerantClamp(start, min_, max_);
    // The start wins when the two are reversed: 8 and 3 in 0..10 become 8 and 8.
    end_ = std::max(start_, tolerantClamp(end, min_, max_));
    update();
}

void ZqRangeRow::moveHandle(bool endHandle, double value)
{
    // The other handle is the limit: with handles at 2 and 5 in 0..10, moving the start to 7 gives
    // 5.
    const double v = tolerantClamp(value, min_, max_);
    if (endHandle)
        end_ = std::max(v, start_);
    else
        start_ = std::min(v, end_);
    update();
    emit changed(start_, end_);
}

QSize ZqRangeRow::sizeHint() const
{
    return {240, kRangeHeight};
}

double ZqRangeRow::xOf(double value) const
{
    const qreal left = kRangeLabelBox + kRangeInset;
    const qreal right = width() - kRangeInset;
    // At width 240 the track runs from 104 to 228, so the middle value lies at 166.
    return left + (value - min_) / (max_ - min_) * std::max<qreal>(0, right - left);
}

double ZqRangeRow::valueAt(double x) const
{
    const qreal left = kRangeLabelBox + kRangeInset;
    const qreal right = width() - kRangeInset;
    // A track without width, at 116 px or less, gives min_ instead of dividing by zero. At width
    // 240, x 135 gives 31 / 124, a quarter of the range.
    const double f = right > left ? tolerantClamp((x - left) / (right - left), 0.0, 1.0) : 0.0;
    return min_ + f * (max_ - min_);
}

void ZqRangeRow::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZqTextStyle label = ZqText::label(c);
    p.setFont(label.font);
    p.setPen(label.color);
    p.drawText(QRect(0, 0, kRangeLabelBox - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(label.font).elidedText(label_, Qt::ElideRight, kRangeLabelBox - 4));
    const qreal y = height() / 2.0;
    const qreal left = kRangeLabelBox + kRangeInset;
    const qreal right = width() - kRangeInset;
    p.setPen(Qt::NoPen);
    p.setBrush(ZqText::color(c.control));
    p.drawRoundedRect(QRectF(left, y - 1, std::max<qreal>(0, right - left), 2), 1, 1);
    p.setBrush(ZqText::color(c.accent));
    p.drawRoundedRect(QRectF(xOf(start_), y - 1, xOf(end_) - xOf(start_), 2), 1, 1);
    for (int i = 0; i < 2; ++i) {
        const qreal x = xOf(i == 0 ? start_ : end_);
        if (held_ == i) {
            p.setBrush(ZqText::color(c.accent, 0.12));
            p.drawEllipse(QPointF(x, y), 12, 12);
        }
        p.setBrush(ZqText::color(c.accent));
        p.drawEllipse(QPointF(x, y), 6, 6);
    }
}

void ZqRangeRow::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    held_ = std::abs(x - xOf(end_)) < std::abs(x - xOf(start_)) ? 1 : 0;
    moveHandle(held_ == 1, valueAt(x));
    event->accept();
}

void ZqRangeRow::mouseMoveEvent(QMouseEvent* event)
{
    if (held_ >= 0)
        moveHandle(held_ == 1, valueAt(event->position().x()));
}

void ZqRangeRow::mouseReleaseEvent(QMouseEvent*)
{
    if (held_ < 0)
        return;
    // Cleared before the signal, so the halo goes and a second release emits nothing.
    held_ = -1;
    update();
    emit changeEnd(start_, end_);
}
