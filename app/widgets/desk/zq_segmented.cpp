/*
 * Draws a row of labelled segments with a pill behind the chosen one. value_ holds the choice and
 * shownAt_ the pill's position as a fractional index, which setValue() animates and paintEvent()
 * turns into a rectangle between two segments. A click only emits tapped(); the pill moves when
 * setValue() is called. Painting and hit testing both use segmentRect(), so they agree.
 */
#include "app/widgets/desk/zq_segmented.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kSegmentHeight = 22;
constexpr int kSegmentInset = 2;

QFont zqSegmentFont()
{
    return ZqText::font(11, 600);
}

} // namespace

ZqSegmented::ZqSegmented(const ZqChoiceItems& items, const QVariant& value, QWidget* parent)
    : QWidget(parent)
    , items_(items)
    , value_(value)
    , slide_(new QVariantAnimation(this))
{
    shownAt_ = selectedIndex();
    setFixedHeight(kSegmentHeight + 2 * kSegmentInset);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    slide_->setDuration(120);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownAt_ = v.toReal();
        update();
    });
}

// The first match wins; -1 means that no item has the value, and then no pill is drawn.
int ZqSegmented::selectedIndex() const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].value == value_)
            return i;
    return -1;
}

void ZqSegmented::setValue(const QVariant& value)
{
    if (value == value_)
        return;
    const int before = selectedIndex();
    value_ = value;
    const int after = selectedIndex();
    // Stopped first, so a running slide cannot overwrite the position set below.
    slide_->stop();
    // With no segment at one end there is nothing to slide between, so the pill appears or
    // vanishes at once.
    if (before < 0 || after < 0) {
        shownAt_ = after;
        update();
        return;
    }
    // Starts from where the pill is now, so a change in mid-slide carries on without a jump.
    slide_->setStartValue(shownAt_);
    slide_->setEndValue(qreal(after));
    slide_->start();
}

QRect ZqSegmented::segmentRect(int index) const
{
    // Equal segments while every label fits its share; otherwise each label gets its
    // own width first and what is left is shared, so no label is cut that could be read.
    const int n = std::max<int>(1, items_.size());
    const double inner = double(width() - 2 * kSegmentInset);
    const QFontMetrics fm(zqSegmentFont());
    std::vector<double> need(std::size_t(items_.size()));
    double needed = 0;
    bool fits = true;
    for (int i = 0; i < items_.size(); ++i) {
        need[std::size_t(i)] = fm.horizontalAdvance(items_[i].label) + 12.0;
        needed += need[std::size_t(i)];
        fits = fits && need[std::size_t(i)] <= inner / n;
    }
    // Left edge of segment k, measured inside the inset. With inner 200 and needs of 40 and 130,
    // the second exceeds its share of 100, so the spare 30 is split and the edges are 0, 55 and
    // 200. Needs of 100 and 300 are halved to fit, giving 0, 50 and 200.
    const auto edge = [&](int k) -> double {
        if (fits || items_.isEmpty())
            return k * inner / n;
        double x = 0;
        for (int i = 0; i < k; ++i)
            x += need[std::size_t(i)];
        if (needed >= inner)
            return x * inner / needed;
        return x + k * (inner - needed) / n;
    };
    // Both sides come from the same edge function, so neighbours meet without a gap after rounding
    // down.
    const int x0 = kSegmentInset + int(edge(index));
    const int x1 = kSegmentInset + int(edge(index + 1));
    return {x0, kSegmentInset, x1 - x0, kSegmentHeight};
}

QSize ZqSegmented::sizeHint() const
{
    const QFontMetrics fm(zqSegmentFont());
    int widest = 0;
    for (const auto& item : items_)
        widest = std::max(widest, fm.horizontalAdvance(item.label));
    // 16 px on top of the widest label is more than the 12 that segmentRect() asks for, so equal
    // segments fit at this width.
    return {int(items_.size()) * (widest + 16) + 2 * kSegmentInset, kSegmentHeight + 2 * kSegmentInset};
}

QSize ZqSegmented::minimumSizeHint() const
{
    return {int(items_.size()) * 24 + 2 * kSegmentInset, kSegmentHeight + 2 * kSegmentInset};
}

void ZqSegmented::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ZqText::color(c.border), 1));
    p.setBrush(ZqText::color(c.bg));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    if (shownAt_ >= 0 && !items_.isEmpty()) {
        // Between two segments while it slides.
        const int from = std::clamp(int(std::floor(shownAt_)), 0, int(items_.size()) - 1);
        // On the last segment `to` equals `from`. At 1.25 the pill lies a quarter of the way from
        // segment 1 to 2.
        const int to = std::min(from + 1, int(items_.size()) - 1);
        const double t = shownAt_ - from;
        const QRect a = segmentRect(from);
        const QRect b = segmentRect(to);
        const QRectF sel(a.x() + (b.x() - a.x()) * t, a.top(), a.width() + (b.width() - a.width()) * t, a.height());
        p.setBrush(ZqText::color(c.panel));
        p.drawRoundedRect(sel.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const QFont font = zqSegmentFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    const int selected = selectedIndex();
    for (int i = 0; i < items_.size(); ++i) {
        const QRect r = segmentRect(i);
        // The label colour follows value_ at once and does not wait for the slide.
        p.setPen(ZqText::color(i == selected ? c.text : c.textMuted));
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignCenter, fm.elidedText(items_[i].label, Qt::ElideRight, r.width() - 8));
    }
}

void ZqSegmented::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // A release on the rim around the segments hits none and emits nothing.
    for (int i = 0; i < items_.size(); ++i)
        if (segmentRect(i).contains(at)) {
            emit tapped(items_[i].value);
            return;
        }
}
