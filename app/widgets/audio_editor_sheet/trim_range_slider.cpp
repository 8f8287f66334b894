/*
 * Draws the selected range and turns mouse drags into proposed values. A drag does not change the
 * stored range: mouseMoveEvent() passes the new pair to onChanged, and the handles move only once
 * setValues() is called. xOf() and valueAt() are opposite mappings over the same padded track and
 * must change together.
 */
#include "app/widgets/audio_editor_sheet/trim_range_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/utils/tolerant_clamp.h"

namespace {
const QColor kTrimSliderGreen(0x2E, 0xB8, 0x5C);
}

TrimRangeSlider::TrimRangeSlider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TrimRangeSlider::setRange(double maximum)
{
    // xOf() divides by the maximum, so zero or less is replaced by 1.
    maximum_ = maximum > 0 ? maximum : 1;
    update();
}

void TrimRangeSlider::setValues(double start, double end)
{
    start_ = start;
    end_ = end;
    update();
}

double TrimRangeSlider::xOf(double value) const
{
    const double track = std::max(0, width() - 2 * kSidePadding);
    return kSidePadding + tolerantClamp(value / maximum_, 0.0, 1.0) * track;
}

double TrimRangeSlider::valueAt(double x) const
{
    // The track is at least 1 here because it is a divisor. With width 248 and maximum 60, x = 74
    // gives 50 / 200 * 60 = 15.
    const double track = std::max(1, width() - 2 * kSidePadding);
    return tolerantClamp((x - kSidePadding) / track, 0.0, 1.0) * maximum_;
}

void TrimRangeSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    QColor inactive = kTrimSliderGreen;
    inactive.setAlpha(60);
    p.setPen(Qt::NoPen);
    p.setBrush(inactive);
    p.drawRoundedRect(QRectF(kSidePadding, cy - 2, width() - 2 * kSidePadding, 4), 2, 2);
    p.setBrush(kTrimSliderGreen);
    const double x0 = xOf(start_), x1 = xOf(end_);
    p.drawRoundedRect(QRectF(x0, cy - 3, std::max(0.0, x1 - x0), 6), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    for (const double x : {x0, x1})
        p.drawEllipse(QPointF(x, cy), 9, 9);
}

void TrimRangeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const double x = event->position().x();
    held_ = std::abs(x - xOf(start_)) <= std::abs(x - xOf(end_)) ? Handle::start : Handle::end;
    // When both handles lie on one spot, the test above picks the start, which cannot pass the
    // end. A press to the right must take the end handle, or the range could not be opened that
    // way.
    if (held_ == Handle::start && std::abs(x - xOf(start_)) == std::abs(x - xOf(end_)) && x > xOf(end_))
        held_ = Handle::end;
    // The press counts as a first move, so the handle is sent to the pointer at once.
    mouseMoveEvent(event);
}

void TrimRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (held_ == Handle::none)
        return;
    const double v = valueAt(event->position().x());
    double s = start_, e = end_;
    // The handles stop at each other: with the end at 20, dragging the start to 25 reports 20.
    if (held_ == Handle::start)
        s = std::min(v, end_);
    else
        e = std::max(v, start_);
    if (onChanged)
        onChanged(s, e);
}

void TrimRangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (held_ == Handle::none || event->button() != Qt::LeftButton)
        return;
    held_ = Handle::none;
    if (onDragEnded)
        onDragEnded();
}
